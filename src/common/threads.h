// SPDX-License-Identifier: BSD-2-Clause
// The one thread policy of every parallel command: how many threads a run
// uses when the user names no count, and how many it may be asked for.
#pragma once

namespace sorvex {

// CPUs in the calling thread's affinity mask (taskset, cpusets, containers);
// at least 1.
unsigned affinity_cpus();

// The largest count a command accepts for --threads: four times the CPUs it
// may run on. More threads than that only cost memory and switches.
unsigned max_threads();

// The count OMP_NUM_THREADS asks for: its first comma-separated entry as a
// positive decimal number; 0 when `text` is null, empty or anything else.
unsigned omp_threads_from_text(const char* text);

// How many of `wanted` threads (the caller's own included) the system lets
// the process have at once now: the others are started, counted and ended
// again. Below `wanted` when a process limit (ulimit -u, a pids cgroup)
// would refuse some, so that a run takes fewer threads instead of failing
// part way.
unsigned startable_threads(unsigned wanted);

// The count the policy asks for: `requested` when it is not 0 (a --threads
// option), else OMP_NUM_THREADS when it names a count, else affinity_cpus();
// never more than max_threads(). Cheap: it reads the environment and the mask.
unsigned wanted_threads(unsigned requested = 0);

// Threads for a parallel run: wanted_threads(requested), lowered to what
// startable_threads() allows. Asked once at the start of a command (it starts
// and ends threads to know); the work below takes the count it gives.
unsigned thread_count(unsigned requested = 0);

}  // namespace sorvex
