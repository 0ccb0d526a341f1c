"""What the benchmarks read of a running process from /proc."""

import os

_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ms(pid):
    """User plus system time of the process so far, in milliseconds (counted
    in clock ticks, the figure tools such as ps and top show)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are the 14th and 15th fields; fields[0] is the 3rd.
    return (int(fields[11]) + int(fields[12])) * 1000.0 / _TICKS


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def threads(pid):
    """Per live thread, "name[tid]" -> (nanoseconds on a CPU, wake-ups).

    Read from schedstat, which counts to the nanosecond where cpu_ms counts
    in clock ticks; wake-ups are the voluntary context switches (each time
    the thread slept and was woken).
    """
    result = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f"{f.read().strip()}[{tid}]"
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                runtime = int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                wakes = next(int(l.split()[1]) for l in f if l.startswith("voluntary_ctxt_switches"))
        except (OSError, StopIteration, ValueError):
            continue
        result[name] = (runtime, wakes)
    return result


def growth(before, after):
    """What the threads did between two threads() readings: (nanoseconds,
    wake-ups) summed over the threads alive at the second one, each from its
    first reading or from its start. A thread that ended in between (one of
    Qt's pooled workers) took its counts with it: its share is missing, and
    the sums never go below zero as a difference of two totals would."""
    nanoseconds = wakes = 0
    for name, (runtime, woken) in after.items():
        runtime_before, woken_before = before.get(name, (0, 0))
        nanoseconds += runtime - runtime_before
        wakes += woken - woken_before
    return nanoseconds, wakes


def load():
    """The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg
    gives them: figures measured beside other work are read with these."""
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main_thread(pid, per_thread):
    """The main thread's (nanoseconds, wake-ups) of a threads() reading: the
    thread whose id is the process's."""
    return next((v for name, v in per_thread.items() if name.endswith(f"[{pid}]")), (0, 0))
