# The two commands of the README: `make run` and `make test`.
# BUILD picks the build folder, so several builds can live side by side.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run bench clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@if [ -x $(BUILD)/zelk-sitova ]; then \
	  $(BUILD)/zelk-sitova; \
	else \
	  echo "The program has no window yet: the libraries and their tests are built, but there is nothing to start."; \
	fi

bench: build
	@found=0; for b in $(BUILD)/bench_*; do \
	  [ -x "$$b" ] || continue; found=1; \
	  case "$$b" in \
	    *editor_bench) xvfb-run -a -s "-screen 0 1600x1000x24" "$$b" || exit 1 ;; \
	    *) "$$b" || exit 1 ;; \
	  esac; \
	done; \
	[ $$found -eq 1 ] || echo "There are no benchmarks yet."

clean:
	rm -rf $(BUILD)
