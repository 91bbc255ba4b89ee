# Quillmere desktop: the two commands are `make run` and `make test`.
SHELL := /bin/bash

# Build settings (production defaults). `make build` passes them to the client
# build and to the host build; any of them may be overridden from the
# environment or the command line.
QUILLMERE_LIVE_ORIGIN ?= https://app.quillmere.io
QUILLMERE_AUTH_SALT ?= QUILLMERE
QUILLMERE_ASSET_SCHEME ?= quillmere
QUILLMERE_ASSET_HOST ?= bundle.localhost
export QUILLMERE_LIVE_ORIGIN QUILLMERE_AUTH_SALT QUILLMERE_ASSET_SCHEME QUILLMERE_ASSET_HOST

# Port of the platform simulator for `make run`.
SIM_PORT ?= 8787

.PHONY: setup build client host run test bench package clean

setup:
	@bash scripts/setup.sh

client:
	cd client && npm run build

host:
	cmake -S host -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLMERE_LIVE_ORIGIN="$(QUILLMERE_LIVE_ORIGIN)" \
	  -DQUILLMERE_ASSET_SCHEME="$(QUILLMERE_ASSET_SCHEME)" \
	  -DQUILLMERE_ASSET_HOST="$(QUILLMERE_ASSET_HOST)" > build.cmake.log || { cat build.cmake.log; exit 1; }
	cmake --build build -j$$(nproc)

build: client host

# A development build whose live origin is the simulator, the simulator with
# its demo organisation, and the desktop program pointed at it.
run: setup
	@$(MAKE) --no-print-directory build QUILLMERE_LIVE_ORIGIN=http://127.0.0.1:$(SIM_PORT)
	@bash scripts/run.sh $(SIM_PORT)

test: setup
	@bash scripts/test.sh

bench: setup
	@bash scripts/bench.sh

# The Debian package of a build with the settings above (production by
# default): build/quillmere_<version>_<arch>.deb.
package: setup
	@$(MAKE) --no-print-directory build
	cpack -G DEB --config build/CPackConfig.cmake -B build

clean:
	rm -rf build build.cmake.log client/dist
