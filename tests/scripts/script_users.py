"""The user ids the script tests run commands as."""

import grp
import pwd


def free_uid():
    """A user id that no account or group of the machine has (setpriv takes
    it as a number); None when there is none."""
    for uid in range(61000, 65000):
        try:
            pwd.getpwuid(uid)
        except KeyError:
            try:
                grp.getgrgid(uid)
            except KeyError:
                return uid
    return None
