# The front door: thin wrappers over CMake and Ninja.
#   make demo     build quietly, then check the samples and dry-run channels with talvek-check
#   make test     build and run the whole suite, normal and sanitizer builds, and the
#                 threaded tests under ThreadSanitizer
#   make soak     the soak at full size in the normal, sanitizer and ThreadSanitizer
#                 builds, and the simulator under valgrind's memcheck
#   make bench    release build of the benchmarks, each beside its floor
#   make fuzz     clang build of the fuzz targets, each run for FUZZ_SECONDS
#   make install  build the module and tools with EXITDIR as the module's built-in
#                 directory (default: TALVEK_EXIT_DIR of CMakeLists.txt) and copy
#                 them into $(DESTDIR)$(EXITDIR)
#                 and the manual pages into $(DESTDIR)$(MANDIR) (default
#                 /usr/local/share/man)
#   make uninstall  remove what install put there
#   make package  a .deb and an .rpm in $(BUILD)/package (Release build, CPack)
#   make package-check  lintian, rpmlint, and the .deb installed, upgraded and
#                 removed in a scratch root (as root)

BUILD    ?= build
GENERATOR = -G Ninja
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
EXITDIR  ?=
EXITDIR_LINK ?=
FUZZ_SECONDS ?= 60

.PHONY: package package-check all demo test test-normal test-asan test-tsan soak bench fuzz fuzz-smoke install install-build uninstall clean

all:
	cmake -S . -B $(BUILD)/normal $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)/normal -j $(JOBS)

# quiet_build(TREE, CMAKE OPTIONS): configures and builds $(BUILD)/TREE, its output
# in $(BUILD)/TREE-build.log, shown only when the build fails.
define quiet_build
	@mkdir -p $(BUILD)
	@echo "building $(BUILD)/$(1) (output in $(BUILD)/$(1)-build.log, shown if it fails) ..."
	@{ cmake -S . -B $(BUILD)/$(1) $(GENERATOR) $(2) && \
	    cmake --build $(BUILD)/$(1) -j $(JOBS); } >$(BUILD)/$(1)-build.log 2>&1 || \
	    { cat $(BUILD)/$(1)-build.log; exit 1; }
endef

# Warnings are errors in the builds of make test (and so of CI), not in a packager's.
WERROR ?= ON

demo:
	$(call quiet_build,normal,-DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@sh tools/demo.sh $(BUILD)/normal

# The soak's size in the sanitizer builds of `make test` (cycles per thread).
ASAN_SOAK_CYCLES ?= 250
TSAN_SOAK_CYCLES ?= 100
TSAN_TESTS = ^(zetio_test|zetio_rotate_test|sim_exit_test|sim_rotate_test|sim_soak_test|sim_json_log_test|module_glibc_versions)$$

test: test-normal test-asan test-tsan

test-normal:
	$(call quiet_build,normal,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEK_WERROR=$(WERROR))
	cd $(BUILD)/normal && ctest --output-on-failure -j $(JOBS)

test-asan:
	$(call quiet_build,asan,-DCMAKE_BUILD_TYPE=Debug -DTALVEK_SANITIZE=ON -DTALVEK_WERROR=$(WERROR))
	cd $(BUILD)/asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 TALVEK_SOAK_CYCLES=$(ASAN_SOAK_CYCLES) \
	    ctest --output-on-failure -j $(JOBS)

# The threaded tests (many exit instances in one process at once, several
# processes on one log) under ThreadSanitizer.
test-tsan:
	$(call quiet_build,tsan,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEK_TSAN=ON -DTALVEK_WERROR=$(WERROR))
	cd $(BUILD)/tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	    TALVEK_SOAK_CYCLES=$(TSAN_SOAK_CYCLES) ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# The soak at its full size (16 processes x 4 threads x 1000 cycles) in every build,
# then the simulator under valgrind's memcheck.
soak: test-normal test-asan test-tsan
	$(BUILD)/normal/tests/sim_soak_test
	cd $(BUILD)/asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ./tests/sim_soak_test
	cd $(BUILD)/tsan && TSAN_OPTIONS=halt_on_error=1 ./tests/sim_soak_test
	cd $(BUILD)/normal && ctest --output-on-failure -R '^qmsim_memcheck(_no_init)?$$'

bench:
	cmake -S . -B $(BUILD)/bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	    -DTALVEK_BENCH=ON -DTALVEK_TESTS=OFF
	cmake --build $(BUILD)/bench -j $(JOBS)
	@for b in $(BUILD)/bench/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTALVEK_FUZZ=ON -DTALVEK_TESTS=OFF -DTALVEK_WERROR=$(WERROR)
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	@for f in $(BUILD)/fuzz/fuzz/fuzz_*; do n=$$(basename $$f); echo "== $$n"; \
	    mkdir -p $(BUILD)/fuzz/corpus/$$n; \
	    $$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 $(BUILD)/fuzz/corpus/$$n fuzz/corpus/$$n || exit 1; done

fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=10

# EXITDIR_LINK=yes: EXITDIR is a symbolic link on purpose (refused otherwise). The
# directories reach the script through the environment, so that the shell reads no
# character of them (a quote, a '`').
# install copies from a build of its own, $(BUILD)/install, whose module has EXITDIR
# as its built-in directory; without EXITDIR it has the default, and install.sh
# takes that directory from the build.
install install-build uninstall: export DESTDIR := $(DESTDIR)
install install-build uninstall: export TALVEK_EXITDIR_LINK := $(EXITDIR_LINK)
install install-build uninstall: export TALVEK_MANDIR := $(or $(MANDIR),$(TALVEK_MANDIR))
install install-build uninstall: export TALVEK_MAKE_BUILD := $(BUILD)/install
install install-build uninstall: export TALVEK_MAKE_EXITDIR := $(EXITDIR)

install-build:
	cmake -S . -B "$$TALVEK_MAKE_BUILD" $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTALVEK_TESTS=OFF $(if $(EXITDIR),"-DTALVEK_EXIT_DIR=$$TALVEK_MAKE_EXITDIR",-UTALVEK_EXIT_DIR)
	cmake --build "$$TALVEK_MAKE_BUILD" -j $(JOBS)

install: install-build
	sh tools/install.sh install "$$TALVEK_MAKE_BUILD" "$$TALVEK_MAKE_EXITDIR"

uninstall:
	sh tools/install.sh uninstall "$$TALVEK_MAKE_BUILD" "$$TALVEK_MAKE_EXITDIR"

package:
	$(call quiet_build,package,-DCMAKE_BUILD_TYPE=Release -DTALVEK_TESTS=OFF)
	bash tests/check_glibc_versions.sh $(BUILD)/package/talvek 2.28
	cd $(BUILD)/package && cpack
	@ls $(BUILD)/package/talvek_*.deb $(BUILD)/package/talvek-*.rpm

package-check: package
	bash packaging/check_packages.sh $(BUILD)/package .

clean:
	rm -rf $(BUILD)
