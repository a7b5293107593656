/* An independent Modbus RTU slave for interoperability tests, built on libmodbus:
 * slave 01 holds 31 big-endian IEEE floats in the register pairs from 0x0421
 * (the Modbus meter's map). It is served on a pseudo-terminal: libmodbus opens
 * one pseudo-terminal, a bridge copies bytes to and from a second one, and the
 * path of that second one is printed on the first line of stdout for the reader
 * to open. Runs until SIGTERM, SIGINT or the end of stdin.
 * An optional argument is the longest gap in microseconds allowed between two
 * bytes of a request: with 1719 (1.5 character times at 9600 bit/s) the slave
 * drops a request that arrives with gaps, as a standard RTU slave does. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static const float kValues[31] = {
    10.5f,   10.25f,   10.75f, 18.25f,  18.5f,  18.125f,  125.5f,     126.25f,  124.75f,
    3.875f,  1.25f,    1.375f, 1.25f,   820.5f, 270.25f,  275.5f,     274.75f,  3.96875f,
    1.3125f, 1.34375f, 1.3125f, 978.0f, 977.5f, 979.0f,   978.5f,     50.0f,    50.0f,
    49.96875f, 123456.5f, 54321.25f, 4.125f,
};

static int open_master(char *slave_path, size_t size) {
    int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) return -1;
    if (ptsname_r(fd, slave_path, size) != 0) return -1;
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

static int masters[2];

/* Copies what arrives on either master to the other. A side whose slave is
 * closed reports a hang-up until it is opened again; it is polled gently then. */
static void *bridge(void *unused) {
    (void)unused;
    unsigned char buffer[512];
    for (;;) {
        struct pollfd fds[2] = {{masters[0], POLLIN, 0}, {masters[1], POLLIN, 0}};
        if (poll(fds, 2, 100) < 0 && errno != EINTR) return NULL;
        int idle = 1;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents & POLLIN) {
                ssize_t n = read(masters[i], buffer, sizeof buffer);
                if (n > 0) {
                    idle = 0;
                    ssize_t done = 0;
                    while (done < n) {
                        ssize_t w = write(masters[1 - i], buffer + done, (size_t)(n - done));
                        if (w <= 0) break;
                        done += w;
                    }
                }
            }
        }
        if (idle && ((fds[0].revents | fds[1].revents) & (POLLHUP | POLLERR))) usleep(10000);
    }
    return NULL;
}

static void *watch_stdin(void *unused) {
    (void)unused;
    char c;
    while (read(0, &c, 1) > 0) {
    }
    exit(0);
}

int main(int argc, char **argv) {
    char server_path[128], client_path[128];
    masters[0] = open_master(server_path, sizeof server_path);
    masters[1] = open_master(client_path, sizeof client_path);
    if (masters[0] < 0 || masters[1] < 0) {
        perror("pseudo-terminal");
        return 1;
    }
    /* Held open so the server side never sees a hang-up. */
    int keep = open(client_path, O_RDWR | O_NOCTTY);

    modbus_t *ctx = modbus_new_rtu(server_path, 9600, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
        return 1;
    }
    if (argc > 1) {
        long gap = strtol(argv[1], NULL, 10);
        if (gap > 0) modbus_set_byte_timeout(ctx, (uint32_t)(gap / 1000000), (uint32_t)(gap % 1000000));
    }
    modbus_mapping_t *map = modbus_mapping_new_start_address(0, 0, 0, 0, 0x0421, 62, 0, 0);
    if (!map) {
        fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
        return 1;
    }
    /* Each float most significant byte first: the high half in the first register.
     * (Written out here: modbus_set_float_abcd swaps the bytes of each register in
     * some libmodbus releases.) */
    for (int i = 0; i < 31; ++i) {
        uint32_t bits;
        memcpy(&bits, &kValues[i], sizeof bits);
        map->tab_registers[2 * i] = (uint16_t)(bits >> 16);
        map->tab_registers[2 * i + 1] = (uint16_t)(bits & 0xFFFF);
    }

    pthread_t bridging, watching;
    pthread_create(&bridging, NULL, bridge, NULL);
    pthread_create(&watching, NULL, watch_stdin, NULL);
    if (keep >= 0) close(keep);
    printf("%s\n", client_path);
    fflush(stdout);

    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        int rc = modbus_receive(ctx, query);
        if (rc > 0) modbus_reply(ctx, query, rc, map);
        /* Frames for other slaves and frames with a bad CRC are ignored. */
    }
}
