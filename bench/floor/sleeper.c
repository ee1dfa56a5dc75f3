/* The least a program that wakes on a period can cost on this machine: it sleeps to the next
 * point of a fixed grid (absolute time, as the display's 50 ms timer does) and does nothing
 * else. whole_program.sh measures it beside the display and the plant.
 *
 *   sleeper [PERIOD_MS]   (default 50)
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv)
{
    long period_ms = argc > 1 ? strtol(argv[1], NULL, 10) : 50;
    if (period_ms <= 0 || period_ms > 10000) {
        fprintf(stderr, "usage: sleeper [PERIOD_MS from 1 to 10000]\n");
        return 2;
    }
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        next.tv_nsec += period_ms * 1000000L;
        while (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    }
}
