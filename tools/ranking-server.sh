#!/bin/bash
# The world ranking on one machine: a PostgreSQL cluster of its own in a
# folder (a Unix socket in that folder, no TCP port), migrated, and the
# service with its workers.
#   tools/ranking-server.sh run DIR [service options]    foreground; Ctrl+C stops both
#   tools/ranking-server.sh start DIR [service options]  background; prints the URL
#   tools/ranking-server.sh stop DIR                     stops the service and the cluster
#   tools/ranking-server.sh start-db DIR | stop-db DIR [fast|immediate]
#   tools/ranking-server.sh init DIR                     a cluster made, not started
# With RANKING_TEMPLATE=DIR2 a new cluster is a copy of the one init made in
# DIR2 (the tests make one and copy it for each test: initdb is the slow part).
#   tools/ranking-server.sh url DIR | database DIR       what to connect to
# RANKING_BINARY names the program (default build/server/varnholt-ranking).
# As root, PostgreSQL (which refuses root) runs as the user postgres: the
# folder is given to it. The cluster trusts every local connection, which
# only the folder's owner (and root) can reach. As root the service too runs
# unprivileged, as the user nobody: the folder (and so the socket in it) is
# open to its group (nogroup) and to no other, and it runs a copy of the program
# kept in the folder (the checkout may be closed to other users).
set -euo pipefail
command=${1:?usage: tools/ranking-server.sh run|start|stop|start-db|stop-db|url|database DIR}
dir=${2:?the folder of the cluster}
shift 2
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
binary=${RANKING_BINARY:-$(cd "$(dirname "$0")/.." && pwd)/build/server/varnholt-ranking}
pg_bin=/usr/lib/postgresql/15/bin
# The cluster's folder: DIR itself, or, when the user postgres cannot reach
# DIR (a checkout under /root), a folder of its own under /var/tmp, named in
# DIR/cluster-folder so that later runs find the same one.
pgdir=$dir
if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$dir/.." 2>/dev/null; then
    if [ ! -f "$dir/cluster-folder" ]; then
        mktemp -d /var/tmp/varnholt-ranking.XXXXXX >"$dir/cluster-folder"
        echo "ranking-server: the user postgres cannot reach $dir; the cluster lives in $(cat "$dir/cluster-folder")" >&2
    fi
    pgdir=$(cat "$dir/cluster-folder")
fi
database="host=$pgdir user=varnholt dbname=postgres"

service_user=nobody
service_group=nogroup

# Runs the command in place of the calling (sub)shell, so that its process id
# is the service's own.
exec_as_service() {
    if [ "$(id -u)" -eq 0 ]; then
        exec setpriv --reuid="$service_user" --regid="$service_group" --clear-groups --no-new-privs -- "$@"
    else
        exec "$@"
    fi
}

as_postgres() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

init_db() {
    if [ "$(id -u)" -eq 0 ]; then
        chown "postgres:$service_group" "$pgdir"
        chmod 710 "$pgdir"
    else
        chmod 700 "$pgdir"
    fi
    [ -f "$pgdir/data/PG_VERSION" ] && return 0
    if [ -n "${RANKING_TEMPLATE:-}" ]; then
        cp -a "$RANKING_TEMPLATE/data" "$pgdir/data"
    else
        as_postgres "$pg_bin/initdb" -D "$pgdir/data" -A trust -U varnholt -E UTF8 --locale=C.UTF-8 \
            >"$pgdir/initdb.log"
    fi
}

start_db() {
    init_db
    as_postgres "$pg_bin/pg_ctl" -D "$pgdir/data" -o "-k $pgdir -c listen_addresses=''" -l "$pgdir/postgres.log" \
        -w -s start
}

stop_db() {
    if [ -f "$pgdir/data/postmaster.pid" ]; then
        as_postgres "$pg_bin/pg_ctl" -D "$pgdir/data" -m "${1:-fast}" -w -s stop || true
    fi
}

start_service() {
    local program=$binary
    if [ "$(id -u)" -eq 0 ]; then
        mkdir -p "$pgdir/bin"
        chmod 755 "$pgdir/bin"
        install -m 755 "$binary" "$pgdir/bin/varnholt-ranking"
        program=$pgdir/bin/varnholt-ranking
    fi
    (exec_as_service "$program" migrate --database "$database" >/dev/null)
    rm -f "$dir/url"
    # Made here, before the service's own shell opens it: the wait below reads
    # it at once, and on a busy machine the service may not have run yet.
    : >"$dir/service.out"
    (exec_as_service "$program" serve --database "$database" "$@") >"$dir/service.out" 2>"$dir/service.log" &
    echo $! >"$dir/service.pid"
    # The service prints its address once it listens.
    for _ in $(seq 1 100); do
        url=$(sed -n 's/^varnholt-ranking: serving on //p' "$dir/service.out")
        if [ -n "$url" ]; then
            echo "$url" >"$dir/url"
            echo "$url"
            return 0
        fi
        kill -0 "$(cat "$dir/service.pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "ranking-server: the service did not start:" >&2
    cat "$dir/service.log" >&2
    return 1
}

stop_service() {
    if [ -f "$dir/service.pid" ]; then
        pid=$(cat "$dir/service.pid")
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        rm -f "$dir/service.pid"
    fi
}

case $command in
run)
    start_db
    trap 'stop_service; stop_db; exit 0' INT TERM
    # Started by this shell itself (not in a $(...) subshell), so that the
    # service is its child and the wait below holds until it ends.
    start_service "$@" >/dev/null || { stop_db; exit 1; }
    echo "The Varnholt world ranking: $(cat "$dir/url") (Ctrl+C stops it)"
    wait "$(cat "$dir/service.pid")" || true
    stop_service
    stop_db
    ;;
start) start_db && start_service "$@" ;;
stop) stop_service; stop_db ;;
init) init_db ;;
start-db) start_db ;;
stop-db) stop_db "${1:-fast}" ;;
url) cat "$dir/url" ;;
database) echo "$database" ;;
*) echo "ranking-server: unknown command $command" >&2; exit 2 ;;
esac
