"""The last lines of a case of the scripts' tests: what failed, with the
script's output, or that it went as wanted; the exit status to return."""


def report(name, failures, output=""):
    if failures:
        print(f"{name}: " + "; ".join(failures))
        if output:
            print("output:\n" + output)
        return 1
    print(f"{name}: as wanted")
    return 0
