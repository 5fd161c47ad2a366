#!/usr/bin/env python3
"""The figures of one Google Benchmark executable's JSON output as lines of
the benchmark summary (see bench/figures.bash): each benchmark's counters, or
its time where it has none, each checked against its target if it has one.

    bench/gbench_figures.py EXECUTABLE_NAME RESULTS.json >>"$BENCH_FIGURES"
"""
import json
import operator
import re
import sys

OPS = {"<": operator.lt, "<=": operator.le, ">=": operator.ge, ">": operator.gt, "==": operator.eq}

# (executable, benchmark name pattern, counter, op, target); the counter
# "time" is the benchmark's own time, in its unit.
TARGETS = [
    ("bench_host_headless", r"BM_HeadlessMode12hIdle\b", "frames_per_s", ">=", 10000),
    ("bench_tour", r"BM_FullTour/", "frames_per_s", ">=", 10000),
    ("bench_music_render", r"", "allocs_per_call", "==", 0),
    ("bench_photo_mosaic", r"BM_TransitionFrame/", "time", "<", 100),
    ("bench_photo_mosaic", r"BM_WholeTransition", "per_frame_us", "<", 100),
    ("bench_host_window_keys", r"", "max_frames", "<=", 1),
    ("bench_art_draw", r"BM_DrawTheArt", "time", "<", 150),
]

# Counters the JSON holds in other units than their names say: an inverted
# rate comes out in seconds. (counter, factor, unit)
UNITS = {"per_frame_us": (1e6, "us")}

# Figures taken from two benchmarks: (executable, what, minuend, subtrahend,
# op, target in the benchmarks' time unit's milliseconds).
DIFFERENCES = [
    ("bench_report_load", "time the data chunk adds to a load",
     "BM_LoadReportWithDataChunk", "BM_LoadPlainPhotoFile", "<", 5.0),
]

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
FIELDS = {"name", "family_index", "per_family_instance_index", "run_name", "run_type",
          "repetitions", "repetition_index", "threads", "iterations", "real_time",
          "cpu_time", "time_unit", "error_occurred", "error_message", "aggregate_name",
          "aggregate_unit", "label"}


def line(what, value, unit, op="", target=""):
    if op:
        ok = isinstance(value, (int, float)) and OPS[op](value, target)
        verdict = "ok" if ok else "short"
    else:
        verdict = "-"
    if isinstance(value, float):
        value = f"{value:.4g}" if abs(value) < 1000 else f"{value:.0f}"
    print(f"{what}\t{value}\t{unit}\t{op}\t{target}\t{verdict}")


def main():
    executable, path = sys.argv[1], sys.argv[2]
    try:
        with open(path) as f:
            runs = json.load(f).get("benchmarks", [])
    except (OSError, ValueError) as e:
        line(f"{executable}: results", "none", f"({e.__class__.__name__})", "==", 0)
        return
    runs = [r for r in runs if r.get("run_type", "iteration") == "iteration"]
    for r in runs:
        name = r["name"]
        what = f"{executable}: {name}"
        if r.get("error_occurred"):
            line(what, "error", r.get("error_message", ""), "==", 0)
            continue
        counters = {k: v for k, v in r.items() if k not in FIELDS and isinstance(v, (int, float))}
        targets = {t[2]: t[3:] for t in TARGETS if t[0] == executable and re.match(t[1], name)}
        if not counters:
            line(what, float(r["real_time"]), r["time_unit"], *targets.get("time", ()))
        for counter, value in counters.items():
            factor, unit = UNITS.get(counter, (1, ""))
            line(f"{what} {counter}", float(value) * factor, unit, *targets.get(counter, ()))
    by_name = {r["name"]: r for r in runs if not r.get("error_occurred")}
    for exe, what, a, b, op, target in DIFFERENCES:
        if exe != executable:
            continue
        if a in by_name and b in by_name:
            ms = lambda r: r["real_time"] * TO_MS[r["time_unit"]]
            line(f"{executable}: {what}", ms(by_name[a]) - ms(by_name[b]), "ms", op, target)
        else:
            line(f"{executable}: {what}", "none", "ms", op, target)


if __name__ == "__main__":
    main()
