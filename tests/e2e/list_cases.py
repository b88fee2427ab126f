"""Lists the test cases of end-to-end test files, for CMake to make each its
own CTest test:

  list_cases.py TEST_FILE...

prints, for every case, a line "TOPIC|CASE|ID": TOPIC is the file's name
without "test_" and ".py", CASE the case's name (its method name; Class.method
where two classes of one file have a case of that name), ID what unittest runs
it by (Class.method). A file that cannot be imported fails the listing, with
its error. Standard library only; the files are imported, not run.
"""

import os
import sys
import types
import unittest


def cases(path):
    """(class name, method name) of every case in the file, in unittest's order."""
    name = os.path.splitext(os.path.basename(path))[0]
    sys.path.insert(0, os.path.dirname(os.path.abspath(path)))
    module = types.ModuleType(name)
    module.__file__ = path
    sys.modules[name] = module
    with open(path, encoding="utf-8") as f:
        exec(compile(f.read(), path, "exec"), module.__dict__)

    def flatten(suite):
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                yield from flatten(test)
            else:
                yield type(test).__name__, test._testMethodName

    return list(flatten(unittest.TestLoader().loadTestsFromModule(module)))


def main(argv):
    if len(argv) < 2:
        print("usage: list_cases.py TEST_FILE...", file=sys.stderr)
        return 2
    for path in argv[1:]:
        topic = os.path.splitext(os.path.basename(path))[0]
        topic = topic[len("test_"):] if topic.startswith("test_") else topic
        found = cases(path)
        methods = [method for _, method in found]
        for cls, method in found:
            case = method if methods.count(method) == 1 else "%s.%s" % (cls, method)
            print("%s|%s|%s.%s" % (topic, case, cls, method))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
