// Preloaded into brovanactl by the soak. Counts the writes and syncs of the local databases and
// kitchen tickets; with BROVANA_SOAK_KILL_AT=N the process kills itself with SIGKILL just before
// the Nth of them, so that kills land inside SQLite commits and between a ticket and its mark.
// With BROVANA_SOAK_COUNT_FILE the count is written there when the process exits normally, and
// "killed" just before the planned kill.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static long killAt = -1;
static long counted = 0;

__attribute__((constructor)) static void readSettings(void) {
    const char* at = getenv("BROVANA_SOAK_KILL_AT");
    if (at)
        killAt = atol(at);
}

__attribute__((destructor)) static void writeCount(void) {
    const char* path = getenv("BROVANA_SOAK_COUNT_FILE");
    FILE* file = path ? fopen(path, "w") : NULL;
    if (file) {
        fprintf(file, "%ld\n", counted);
        fclose(file);
    }
}

static int watched(int fd) {
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return 0;
    path[length] = '\0';
    return strstr(path, ".db") != NULL || strstr(path, "print-queue") != NULL;
}

static void step(int fd) {
    if (!watched(fd) || ++counted != killAt)
        return;
    const char* path = getenv("BROVANA_SOAK_COUNT_FILE");
    FILE* file = path ? fopen(path, "w") : NULL;
    if (file) {
        fputs("killed\n", file);
        fclose(file);
    }
    kill(getpid(), SIGKILL);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* buffer, size_t size) {
    step(fd);
    return REAL(write)(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    step(fd);
    return REAL(pwrite)(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset) {
    step(fd);
    return REAL(pwrite64)(fd, buffer, size, offset);
}

int fsync(int fd) {
    step(fd);
    return REAL(fsync)(fd);
}

int fdatasync(int fd) {
    step(fd);
    return REAL(fdatasync)(fd);
}
