"""What the script tests wait with: for an event, never for a time."""

import time


def wait_until(condition, seconds, interval=0.05):
    """Waits until condition() holds and returns True, or False once SECONDS
    have passed: SECONDS only bounds a hang."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(interval)
    return True
