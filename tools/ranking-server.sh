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
#   tools/ranking-server.sh url DIR                      the service's address
#   tools/ranking-server.sh database DIR [service]       the owner's connection string
#                                                        (or the service's)
# RANKING_BINARY names the program (default build/server/varnholt-ranking).
#
# Who may do what: the cluster answers only through its socket, and only by
# peer authentication (the connecting process's own user, as the kernel tells
# it; no password, never trust). Its database varnholt_ranking has two roles:
# varnholt-ranking-owner owns the tables (migrate connects as it) and
# varnholt-ranking may only read and write their rows (the service and its
# workers connect as it; migrate grants it its rights). Neither is a
# superuser; the superuser postgres is only the cluster's own user's.
#
# As root, PostgreSQL (which refuses root) runs as the user postgres and the
# service as the system user varnholt-ranking (made here when missing), never
# as root nor as a user that other programs run as: the folder, and so the
# socket in it, is open to the group varnholt-ranking only, and PostgreSQL
# takes root as the owner role, varnholt-ranking as the service's and nobody
# else. The service runs a copy of the program kept in the folder (the
# checkout may be closed to other users). Run as another user, everything
# runs as that user and the folder is that user's alone.
#
# start and stop recover from a run that was killed: a service still running
# is said so and left alone; a stale pid file, workers whose service was
# killed and a cluster still up are found and ended or taken over. One
# command at a time works on a folder (a lock in it).
set -euo pipefail
command=${1:?usage: tools/ranking-server.sh run|start|stop|start-db|stop-db|init|url|database DIR}
dir=${2:?the folder of the cluster}
shift 2
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
binary=${RANKING_BINARY:-$(cd "$(dirname "$0")/.." && pwd)/build/server/varnholt-ranking}
pg_bin=/usr/lib/postgresql/15/bin
as_root=false
[ "$(id -u)" -eq 0 ] && as_root=true
# The cluster's folder: DIR itself, or, when the user postgres cannot reach
# DIR (a checkout under /root), a folder of its own under /var/tmp, named in
# DIR/cluster-folder so that later runs find the same one.
pgdir=$dir
if $as_root && ! runuser -u postgres -- test -x "$dir/.." 2>/dev/null; then
    if [ ! -f "$dir/cluster-folder" ]; then
        mktemp -d /var/tmp/varnholt-ranking.XXXXXX >"$dir/cluster-folder"
        echo "ranking-server: the user postgres cannot reach $dir; the cluster lives in $(cat "$dir/cluster-folder")" >&2
    fi
    pgdir=$(cat "$dir/cluster-folder")
fi

owner_role=varnholt-ranking-owner
service_role=varnholt-ranking
owner_database="host=$pgdir dbname=varnholt_ranking user=$owner_role"
service_database="host=$pgdir dbname=varnholt_ranking user=$service_role"
# As root: the service's own system user (and group).
service_user=varnholt-ranking

# Runs the command in place of the calling (sub)shell, so that its process id
# is the service's own.
exec_as_service() {
    if $as_root; then
        exec setpriv --reuid="$service_user" --regid="$service_user" --clear-groups --no-new-privs -- "$@"
    else
        exec "$@"
    fi
}

as_postgres() {
    if $as_root; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# The system user the service runs as, made once. Tests start many clusters
# at once: a useradd that lost the race to another is seen by getent next.
make_service_user() {
    for _ in $(seq 1 50); do
        getent passwd "$service_user" >/dev/null && return 0
        useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            --comment "Varnholt world ranking" "$service_user" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "ranking-server: cannot make the system user $service_user" >&2
    return 1
}

# Who may connect, as which role: pg_hba.conf takes peer authentication on the
# socket alone, and pg_ident.conf maps each system user to the roles it may be.
write_access() {
    local me
    me=$(id -un)
    local cluster_user=$me owner_user=$me
    $as_root && cluster_user=postgres
    {
        echo "# Written by tools/ranking-server.sh: the socket only, by peer, through the map below."
        echo "local varnholt_ranking $owner_role,$service_role peer map=varnholt"
        echo "local all postgres peer map=varnholt"
    } | as_postgres tee "$pgdir/data/pg_hba.conf" >/dev/null
    {
        echo "# Written by tools/ranking-server.sh: system user, the role it may connect as."
        echo "varnholt $cluster_user postgres"
        echo "varnholt $owner_user $owner_role"
        echo "varnholt $owner_user $service_role"
        if $as_root; then echo "varnholt $service_user $service_role"; fi
    } | as_postgres tee "$pgdir/data/pg_ident.conf" >/dev/null
}

# The roles and the database, made in PostgreSQL's single-user mode (no
# server, no socket yet). Owner and service log in; neither is a superuser nor
# may make roles or databases. The database is the owner's, and only the two
# roles may connect to it.
make_roles() {
    as_postgres "$pg_bin/postgres" --single -D "$pgdir/data" postgres >"$pgdir/roles.log" 2>&1 <<SQL
CREATE ROLE "$owner_role" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION
CREATE ROLE "$service_role" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION
CREATE DATABASE varnholt_ranking OWNER "$owner_role" ENCODING 'UTF8' TEMPLATE template0
REVOKE ALL ON DATABASE varnholt_ranking FROM PUBLIC
GRANT CONNECT ON DATABASE varnholt_ranking TO "$service_role"
SQL
    if grep -q 'ERROR' "$pgdir/roles.log"; then
        echo "ranking-server: the cluster's roles could not be made:" >&2
        cat "$pgdir/roles.log" >&2
        return 1
    fi
}

init_db() {
    if $as_root; then
        make_service_user
        chown "postgres:$service_user" "$pgdir"
        chmod 710 "$pgdir"
    else
        chmod 700 "$pgdir"
    fi
    if [ -f "$pgdir/data/PG_VERSION" ]; then
        if ! grep -q "^varnholt .* $service_role\$" "$pgdir/data/pg_ident.conf" 2>/dev/null; then
            echo "ranking-server: $pgdir/data was made by an earlier ranking-server.sh, which trusted every" \
                "local connection; move it away (its runs stay in it) and start again for a new one" >&2
            return 1
        fi
        # A copy of another folder's cluster, or one this script now writes otherwise.
        write_access
        return 0
    fi
    if [ -n "${RANKING_TEMPLATE:-}" ]; then
        cp -a "$RANKING_TEMPLATE/data" "$pgdir/data"
        write_access
    else
        as_postgres "$pg_bin/initdb" -D "$pgdir/data" -A peer -U postgres -E UTF8 --locale=C.UTF-8 \
            >"$pgdir/initdb.log"
        write_access
        make_roles
    fi
}

start_db() {
    init_db
    # Still up from a run that was killed: taken over as it is.
    if as_postgres "$pg_bin/pg_ctl" -D "$pgdir/data" status >/dev/null 2>&1; then return 0; fi
    as_postgres "$pg_bin/pg_ctl" -D "$pgdir/data" -o "-k $pgdir -c listen_addresses=''" -l "$pgdir/postgres.log" \
        -w -s start 9>&-
}

stop_db() {
    if [ -f "$pgdir/data/postmaster.pid" ]; then
        as_postgres "$pg_bin/pg_ctl" -D "$pgdir/data" -m "${1:-fast}" -w -s stop || true
    fi
}

# The process ids of this folder's service and of the workers it started
# (they keep its command line): every `varnholt-ranking serve` whose
# --database is this folder's. Workers left behind by a killed service are
# among them; `varnholt-ranking worker` processes started by hand are not.
service_processes() {
    local file pid
    local -a words
    for file in /proc/[0-9]*/cmdline; do
        mapfile -d '' words 2>/dev/null <"$file" || continue
        if [ "${#words[@]}" -lt 4 ] || [ "${words[0]##*/}" != varnholt-ranking ] || [ "${words[1]}" != serve ]; then
            continue
        fi
        for word in "${words[@]:2}"; do
            if [ "$word" = "$service_database" ]; then
                pid=${file#/proc/}
                echo "${pid%/cmdline}"
                break
            fi
        done
    done
}

# The service's pid from its file, when that process is still this folder's
# service (not a stale file, nor a number the system has given another).
running_service() {
    [ -f "$dir/service.pid" ] || return 1
    local pid running
    pid=$(cat "$dir/service.pid")
    running=$(service_processes)
    grep -qx "$pid" <<<"$running" || return 1
    echo "$pid"
}

# Whether process $1 still runs: there, and not a zombie (dead, waiting for
# a parent that may never look: a killed service's workers belong to init).
alive() {
    local stat
    read -r stat 2>/dev/null </proc/"$1"/stat || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

# Ends the given processes: SIGTERM (the workers finish the run in hand),
# then SIGKILL for those still there after `seconds`.
end_processes() {
    local seconds=$1 pid
    shift
    [ $# -gt 0 ] || return 0
    kill -TERM "$@" 2>/dev/null || true
    for _ in $(seq 1 $((seconds * 10))); do
        local running=()
        for pid in "$@"; do alive "$pid" && running+=("$pid"); done
        [ ${#running[@]} -gt 0 ] || return 0
        sleep 0.1
    done
    kill -KILL "$@" 2>/dev/null || true
}

stop_service() {
    local pid
    if pid=$(running_service); then end_processes 20 "$pid"; fi
    # What a killed service left: its workers (they end with it, but a worker
    # in the middle of a verification finishes it first).
    # shellcheck disable=SC2046
    end_processes 10 $(service_processes)
    rm -f "$dir/service.pid" "$dir/url"
}

start_service() {
    local program=$binary
    if $as_root; then
        mkdir -p "$pgdir/bin"
        chmod 755 "$pgdir/bin"
        install -m 755 "$binary" "$pgdir/bin/varnholt-ranking"
        program=$pgdir/bin/varnholt-ranking
        # The browser edition's folder (--web DIR), copied beside the program
        # for the same reason; links are copied as links, so one that leads
        # out of the folder still leads out and is not served.
        local -a options=()
        while [ $# -gt 0 ]; do
            case $1 in
            --web | --web=*)
                local web=${1#--web=}
                if [ "$1" = --web ]; then web=${2:?--web needs a folder}; shift; fi
                rm -rf "$pgdir/web"
                if [ -d "$web" ]; then
                    cp -a "$web" "$pgdir/web"
                    chmod -R a+rX "$pgdir/web"
                    web=$pgdir/web
                fi
                options+=(--web "$web")
                ;;
            *) options+=("$1") ;;
            esac
            shift
        done
        set -- "${options[@]}"
    fi
    # migrate as the owner (as root PostgreSQL takes root as the owner role).
    "$binary" migrate --database "$owner_database" --service-role "$service_role" >/dev/null 9>&-
    rm -f "$dir/url"
    # Made here, before the service's own shell opens it: the wait below reads
    # it at once, and on a busy machine the service may not have run yet.
    : >"$dir/service.out"
    (exec_as_service "$program" serve --database "$service_database" "$@") >"$dir/service.out" 2>"$dir/service.log" 9>&- &
    echo $! >"$dir/service.pid"
    # The service prints its address once it listens.
    for _ in $(seq 1 100); do
        url=$(sed -n 's/^varnholt-ranking: serving on //p' "$dir/service.out")
        if [ -n "$url" ]; then
            echo "$url" >"$dir/url"
            echo "$url"
            return 0
        fi
        alive "$(cat "$dir/service.pid")" || break
        sleep 0.1
    done
    echo "ranking-server: the service did not start:" >&2
    cat "$dir/service.log" >&2
    return 1
}

# Before a start: a service that runs is left alone (and the start refused);
# what a killed one left is ended, so that its workers are not doubled.
refuse_second_start() {
    local pid
    if pid=$(running_service); then
        echo "ranking-server: the service of $dir runs already (pid $pid, $(cat "$dir/url" 2>/dev/null)):" \
            "tools/ranking-server.sh stop $dir first" >&2
        return 1
    fi
    stop_service
}

# One command at a time on a folder: a second start waits for the first and
# then finds its service. The lock's descriptor is closed for the service and
# PostgreSQL, which outlive this script.
exec 9>"$dir/lock"
if ! flock -w 120 9; then
    echo "ranking-server: another ranking-server.sh has held $dir/lock for two minutes" >&2
    exit 1
fi

case $command in
run)
    refuse_second_start
    start_db
    trap 'flock 9; stop_service; stop_db; exit 0' INT TERM
    # Started by this shell itself (not in a $(...) subshell), so that the
    # service is its child and the wait below holds until it ends.
    start_service "$@" >/dev/null || { stop_db; exit 1; }
    echo "The Varnholt world ranking: $(cat "$dir/url") (Ctrl+C stops it)"
    # Others may look (and a second start is refused) while this one runs.
    flock -u 9
    wait "$(cat "$dir/service.pid")" || true
    flock 9
    stop_service
    stop_db
    ;;
start) refuse_second_start && start_db && start_service "$@" ;;
stop) stop_service; stop_db ;;
init) init_db ;;
start-db) start_db ;;
stop-db) stop_db "${1:-fast}" ;;
url) cat "$dir/url" ;;
database)
    case ${1:-owner} in
    service) echo "$service_database" ;;
    *) echo "$owner_database" ;;
    esac
    ;;
*) echo "ranking-server: unknown command $command" >&2; exit 2 ;;
esac
