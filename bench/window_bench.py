"""Helpers of the window benches that drive the program over its control channel."""
import subprocess


def end_program(proc, client=None, timeout=60):
    """Asks the program to quit through `client` when one is given, else terminates it;
    kills it when it has not ended within `timeout` seconds (a quit waiting on unsaved
    changes, for one)."""
    if client is not None:
        try:
            client.request("ui.quit")
        except Exception:  # noqa: BLE001 - the program may be gone already
            pass
    else:
        proc.terminate()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
