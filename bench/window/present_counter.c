/* Counts the frames a program presents, from outside it: loaded with LD_PRELOAD, it wraps
 * SDL_RenderPresent and keeps the count in the first 8 bytes of the file named by KB_PRESENT_COUNTER
 * (mapped shared, so a measuring script reads it while the program runs). Same figure for any build. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* counter;

static void open_counter(void) {
    const char* path = getenv("KB_PRESENT_COUNTER");
    if (!path)
        return;
    int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0)
        return;
    if (ftruncate(fd, 8) == 0) {
        void* p = mmap(NULL, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED)
            counter = (volatile uint64_t*)p;
    }
    close(fd);
}

void SDL_RenderPresent(void* renderer) {
    static void (*real)(void*) = NULL;
    static int opened = 0;
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    if (!opened) {
        opened = 1;
        open_counter();
    }
    if (counter)
        __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
    real(renderer);
}
