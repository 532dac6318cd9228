# The README's commands. Every target installs what is missing first.
#   make run            build the Linux program and run it on the bundled sample
#   make run WINDOWS=1  the same with the Windows program under Wine
#   make test           build both programs and run every test (what CI runs)
#   make build          the Linux program:   build/linux/bin/extendtocurve
#   make windows        the Windows program: build/windows/bin/extendtocurve.exe
#   make dist           the release archive: build/dist/extendtocurve-VERSION-windows.zip
#   make bench          benchmarks, ending in "bench: NAME VALUE UNIT" lines
#   make fuzz           each fuzz target for FUZZ_TIME seconds (default 60)

WINDOWS ?=
FUZZ_TIME ?= 60
SAMPLE ?= examples/sample.txt

.PHONY: deps build windows dist run test bench fuzz clean

deps:
	@scripts/install-deps

build: deps
	@cmake --preset linux >/dev/null
	@cmake --build build/linux

windows: deps
	@cmake --preset windows >/dev/null
	@cmake --build build/windows

dist: deps
	@scripts/dist

ifeq ($(WINDOWS),)
run: build
	@scripts/run-linux $(SAMPLE)
else
run: windows
	@scripts/run-windows $(SAMPLE)
endif

test: deps
	@scripts/test-all

bench: build
	@scripts/bench

fuzz: deps
	@FUZZ_TIME=$(FUZZ_TIME) scripts/fuzz

clean:
	rm -rf build
