/* silence_counter FIFO RATE OUT_RUNS OUT_STATS
 *
 * Plays the part of a sound card for the soak: reads the jukebox's sound (32-bit float,
 * stereo, RATE frames a second, as SDL's "disk" driver writes it into FIFO) at exactly the
 * wall clock's pace, 10 ms at a time, and writes every silent run of 10 ms or more to
 * OUT_RUNS, one line each:
 *
 *     START_MONOTONIC_S  LENGTH_MS  ZERO_MS  MISSING_MS  LATE_MS
 *
 * A frame is silent when both its samples are below 2^-15 (what a 16-bit device plays as
 * zero) or when it had not arrived when the card needed it (an underrun: the program's
 * sound thread had nothing written yet, which is also how the program idles, since its
 * output sleeps while nothing plays). ZERO_MS and MISSING_MS tell the two apart. LATE_MS is
 * how late this reader itself woke at worst during the run: the pipe holds PipeBytes (about
 * 170 ms), so a missing run while the reader was later than that may be the machine's doing
 * (it then reads the pipe empty while catching up), not the program's.
 * The reading sets the pace: SDL runs with SDL_DISKAUDIODELAY=0 and waits on the full pipe,
 * as it would on a device's buffer. OUT_STATS is rewritten every second with the totals.
 * Ends when the writer closes the FIFO (the program ended). Small and plain on purpose: it
 * runs beside the jukebox for hours and must not be what makes the sound late. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { Channels = 2, TickMs = 10, MinRunMs = 10, PipeBytes = 65536 };

static double now_s(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static long long frames_heard, frames_zero, frames_missing, runs_counted;
static long long run_frames, run_zero, run_missing, late_ticks;
static double run_start, run_late, tick_late, worst_late;
static FILE *runs;

static void end_run(int rate)
{
    if (run_frames * 1000 >= (long long)MinRunMs * rate) {
        fprintf(runs, "%.3f %.1f %.1f %.1f %.1f\n", run_start, run_frames * 1000.0 / rate, run_zero * 1000.0 / rate,
                run_missing * 1000.0 / rate, run_late * 1000.0);
        fflush(runs);
        runs_counted++;
    }
    run_frames = run_zero = run_missing = 0;
    run_late = 0;
}

/* One frame slot at time `t`: heard (with its samples) or missing. */
static void slot(int rate, double t, const float *frame)
{
    int silent = 1, missing = frame == NULL;
    if (!missing) {
        for (int c = 0; c < Channels; c++) {
            if (fabsf(frame[c]) >= 1.0f / 32768.0f || frame[c] != frame[c]) {
                silent = 0;
            }
        }
    }
    frames_heard++;
    if (!silent) {
        if (run_frames > 0) {
            end_run(rate);
        }
        return;
    }
    if (run_frames == 0) {
        run_start = t;
    }
    if (tick_late > run_late) {
        run_late = tick_late;
    }
    run_frames++;
    if (missing) {
        run_missing++;
        frames_missing++;
    } else {
        run_zero++;
        frames_zero++;
    }
}

static void write_stats(const char *path, int rate, int started)
{
    char tmp[4096];
    snprintf(tmp, sizeof tmp, "%s.tmp", path);
    FILE *f = fopen(tmp, "w");
    if (f == NULL) {
        return;
    }
    fprintf(f, "started %d\nheard_s %.3f\nzero_s %.3f\nmissing_s %.3f\nruns %lld\nworst_late_ms %.1f\n"
            "ticks_late_100ms %lld\n", started, frames_heard / (double)rate, frames_zero / (double)rate,
            frames_missing / (double)rate, runs_counted, worst_late * 1000.0, late_ticks);
    fclose(f);
    rename(tmp, path);
}

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: silence_counter FIFO RATE OUT_RUNS OUT_STATS\n");
        return 2;
    }
    const int rate = atoi(argv[2]);
    runs = fopen(argv[3], "w");
    if (rate <= 0 || runs == NULL) {
        fprintf(stderr, "silence_counter: bad rate or cannot write %s\n", argv[3]);
        return 2;
    }
    /* Non-blocking: an empty pipe is an underrun, not a wait. */
    const int fd = open(argv[1], O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        perror("silence_counter: open");
        return 2;
    }
    /* The pipe is the card's buffer: a fixed size, so that the figures do not hang on the
       system's default. */
    fcntl(fd, F_SETPIPE_SZ, PipeBytes);
    const int tick_frames = rate * TickMs / 1000;
    const size_t tick_bytes = (size_t)tick_frames * Channels * sizeof(float);
    float *buffer = malloc(tick_bytes);
    size_t held = 0; /* bytes of a partly read frame carried to the next tick */
    int started = 0;
    double next = now_s(), last_stats = 0;
    for (;;) {
        next += TickMs / 1000.0;
        struct timespec due = {(time_t)next, (long)((next - (double)(time_t)next) * 1e9)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, NULL) == EINTR) {
        }
        tick_late = now_s() - next;
        if (started && tick_late > worst_late) {
            worst_late = tick_late;
        }
        if (started && tick_late > 0.1) {
            late_ticks++;
        }
        size_t got = held;
        int ended = 0;
        while (got < tick_bytes) {
            const ssize_t n = read(fd, (char *)buffer + got, tick_bytes - got);
            if (n > 0) {
                got += (size_t)n;
                started = 1;
            } else if (n == 0) {
                ended = started; /* no writer: not yet there, or gone for good */
                break;
            } else if (errno != EINTR) {
                break; /* EAGAIN: nothing more has been written yet */
            }
        }
        if (!started) {
            next = now_s(); /* the clock starts with the first sound */
            continue;
        }
        const size_t frame_bytes = Channels * sizeof(float);
        const size_t whole = got / frame_bytes;
        const double t0 = next - TickMs / 1000.0;
        for (int i = 0; i < tick_frames; i++) {
            slot(rate, t0 + (double)i / rate, (size_t)i < whole ? buffer + (size_t)i * Channels : NULL);
        }
        held = got - whole * frame_bytes;
        memmove(buffer, (char *)buffer + whole * frame_bytes, held);
        if (ended) {
            break;
        }
        if (next - last_stats >= 1.0) {
            write_stats(argv[4], rate, started);
            last_stats = next;
        }
        /* Far behind (the machine stopped us): start the clock again rather than count our
           own delay as the program's silence. */
        if (now_s() - next > 0.5) {
            fprintf(runs, "# counter late by %.3f s at %.3f\n", now_s() - next, next);
            next = now_s();
        }
    }
    if (run_frames > 0) {
        end_run(rate);
    }
    write_stats(argv[4], rate, started);
    fclose(runs);
    return 0;
}
