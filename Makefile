# A thin layer over CMake. `make run` plays, `make test` tests; both install
# the Debian packages they need first, when missing.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)

.PHONY: run test test-sanitize deps build clean package assets ranking-server windows web

run: build
	tools/run-game.sh $(BUILD)

# The world ranking on this machine: a PostgreSQL cluster in ranking-server/
# (made on the first run), migrated, and the service on 127.0.0.1:8080 with
# two workers. Ctrl+C stops both. Where `make web` has built the browser
# edition, it is served at /play/ (WEB_BUILD names another folder).
RANKING_PACKAGES = postgresql libboost-dev libpq-dev libssl-dev nlohmann-json3-dev
WEB_BUILD ?= build-web
ranking-server: build
	tools/install-deps.sh $(RANKING_PACKAGES)
	tools/ranking-server.sh run ranking-server --listen 127.0.0.1:8080 --workers 2 \
	  $(if $(wildcard $(WEB_BUILD)/index.html),--web $(WEB_BUILD))

# The end-to-end tests play the real game in an X server of its own, alone and
# under a window manager (ss tells whose X server holds a display); the desktop
# files are checked by Debian's validators, and the installed replay file type
# by shared-mime-info and gio.
# The world ranking's tests start PostgreSQL, load the board in chromium and
# put nginx in front of the service.
# The browser edition's tests drive chromium from node with puppeteer-core,
# which tests/web/install.sh brings from npm into ~/.cache/varnholt/web-tests
# (with the machine's own npm, or Debian's where there is none).
TEST_PACKAGES = xvfb xdotool x11-apps x11-utils iproute2 openbox appstream desktop-file-utils groff-base \
  shared-mime-info libglib2.0-bin postgresql chromium curl nginx nodejs

# The Windows edition's tests (label windows) run it under Wine; before
# them, what needs root for its cross-build (its packages, the deb-src entry
# its libraries come through). WINDOWS_TESTS=OFF leaves them out, AUTO keeps
# them only where its libraries are already built. The browser edition's
# build (test web_build, label web) needs the same root's part first.
WINDOWS_TESTS ?= ON
WINDOWS_TESTED = $(filter-out OFF,$(WINDOWS_TESTS))
WINDOWS_TEST_PACKAGES = wine wine64 unzip
test: build
	tools/install-deps.sh $(TEST_PACKAGES) $(if $(WINDOWS_TESTED),$(WINDOWS_TEST_PACKAGES))
	tests/web/install.sh
	web/build.sh --prepare
	$(if $(WINDOWS_TESTED),windows/build.sh --prepare)
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer; the
# Windows edition is not built with them, and its tests are left out.
test-sanitize: deps
	tools/install-deps.sh $(TEST_PACKAGES)
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVARNHOLT_SANITIZE=ON -DVARNHOLT_WINDOWS_TESTS=OFF
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS)

deps:
	tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_WINDOWS_TESTS=$(WINDOWS_TESTS)
	cmake --build $(BUILD) -j$(JOBS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(WINDOWS_BUILD) $(WEB_BUILD)

# The Debian package, made by Debian's own tools from debian/ (its headless
# tests run during the build). dpkg-buildpackage writes the .deb beside this
# folder: ../varnholt_1.0-1_amd64.deb.
PACKAGE_PACKAGES = debhelper dpkg-dev libmpg123-dev
package: deps
	tools/install-deps.sh $(PACKAGE_PACKAGES)
	dpkg-buildpackage -us -uc -b -j$(JOBS)
	@echo "package: $$(ls -t ../varnholt_*.deb | head -n 1)"

# The Windows edition, cross-built with MinGW-w64 from Debian's own sources
# (docs/windows.md): build-windows/varnholt.exe, the portable zip and the
# installer. The libraries are built once into ~/.cache/varnholt/windows/.
WINDOWS_BUILD ?= build-windows
windows:
	JOBS=$(JOBS) windows/build.sh $(WINDOWS_BUILD)

# The browser edition, built with Debian's emscripten from Debian's own
# sources (web/README.md): build-web/index.html with the game's script, wasm
# and data, and the verifier for node. The libraries are built once into
# ~/.cache/varnholt/web/.
WEB_BUILD ?= build-web
web:
	JOBS=$(JOBS) web/build.sh $(WEB_BUILD)

# Regenerates every picture, sound and the shipped ranking from tools/assets/.
assets:
	tools/install-deps.sh lame
	python3 tools/assets/make_assets.py
