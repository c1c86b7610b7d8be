"""Imported by the Python benches (not a benchmark of its own): a figure is printed only from
a measurement whose both sides ran and succeeded. Where one could not be taken, the bench
says why and ends non-zero, so that the aims table marks it and `make bench` fails."""
import sys


class NotMeasured(Exception):
    """A figure could not be taken: a program failed, died or never reached the state timed."""


def not_measured(why):
    """Prints "not measured: WHY" and ends the bench with a failure."""
    print(f"not measured: {why}", flush=True)
    sys.exit(1)


def run_bench(main):
    """Runs MAIN; a NotMeasured it raises ends the bench as not_measured does."""
    try:
        status = main()
    except NotMeasured as why:
        not_measured(str(why))
    sys.exit(status or 0)
