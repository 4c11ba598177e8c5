/* The floor of a NETCONF-over-SSH round trip: a bare libssh client that does
 * only what any client must (connect, check the host key, authenticate, open
 * the netconf subsystem, exchange hellos, then write the framed request and
 * read to the end marker). No parsing, no checks beyond the end marker.
 *
 *   qxbench_netconf_floor --port PORT --fixture DIR --accepted FILE --refused FILE --get FILE
 *
 * Driven by qxbench_netconf over its standard input, one command a line:
 * "accepted N", "refused N", "get N" (N requests on the one session) or
 * "setup N" (N fresh sessions, each up to the server's hello); it answers
 * "ok T1 ... TN" in nanoseconds, or "error REASON". "heap-accepted N" (and
 * the same for refused and get) answers the heap allocations each request
 * made instead (-1 when they cannot be counted), "cpu-accepted N" the
 * processor time the client spent on each, in nanoseconds. */
#include <libssh/libssh.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "heapCounterC.h"

/* REQUEST_MAX bounds the text of one request, REPLY_MAX what g_reply can take (1 MiB), and
   RUNS_MAX the figures main's array holds. The timeout covers a single read, not a whole reply. */
enum { REQUEST_MAX = 8192, REPLY_MAX = 1 << 20, RUNS_MAX = 10000, READ_TIMEOUT_MS = 10000 };

/* Offers both base versions, yet ends with the 1.0 marker itself, because chunked framing can only
   start once the hellos have been exchanged. */
static const char HELLO[] = "<hello xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><capabilities>"
                            "<capability>urn:ietf:params:netconf:base:1.0</capability>"
                            "<capability>urn:ietf:params:netconf:base:1.1</capability>"
                            "</capabilities></hello>]]>]]>";
static const char END_OF_MESSAGE[] = "]]>]]>";
static const char END_OF_CHUNKS[] = "\n##\n";

/* text is the file as loaded and framed the same request ready for the wire. Framing it beforehand
   keeps the formatting out of the timed stretch. */
struct Request {
    const char *kind;
    const char *expected; /* in the reply, checked after the timing */
    char text[REQUEST_MAX];
    char framed[REQUEST_MAX + 32];
    size_t framedLength;
};

/* All zero means closed: openSession leaves it so on failure and closeSession afterwards. chunked
   is decided by the server's hello and selects both the framing and the end marker. */
struct Session {
    ssh_session ssh;
    ssh_channel channel;
    int chunked;
};

/* Set by main before the first session and read again for each "setup" run, so the buffers behind
   them must outlive the command loop. */
static const char *g_port, *g_identity, *g_knownHosts;
/* Shared by the hellos and the replies: each read starts again at the front, so whatever is wanted
   from one message must be looked up before the next is read. */
static char g_reply[REPLY_MAX];

static unsigned long long clockNs(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return (unsigned long long)ts.tv_sec * 1000000000ULL + (unsigned long long)ts.tv_nsec;
}

static unsigned long long nowNs(void)
{
    return clockNs(CLOCK_MONOTONIC);
}

/* What a run of requests reports of each. */
enum Measure { MEASURE_TIME, MEASURE_HEAP, MEASURE_CPU };

static int endsWith(const char *text, size_t length, const char *tail)
{
    size_t tailLength = strlen(tail);
    /* The length test comes first so that the subtraction cannot point before the buffer: with 3
       bytes read and a 6-byte tail the answer is simply no. */
    return length >= tailLength && memcmp(text + length - tailLength, tail, tailLength) == 0;
}

/* Reads into g_reply until it ends with Marker; its length, or -1. */
static long readToMarker(ssh_channel channel, const char *marker)
{
    size_t length = 0;
    /* The marker is sought only at the end of all bytes so far, which finds it even when it
       arrives split over two reads. It relies on one request being outstanding at a time, so that
       nothing follows the marker. */
    while (!endsWith(g_reply, length, marker)) {
        if (length == sizeof g_reply) {
            return -1;
        }
        int count = ssh_channel_read_timeout(channel, g_reply + length, (uint32_t)(sizeof g_reply - length), 0,
                                             READ_TIMEOUT_MS);
        /* Zero bytes (a timeout or the end of the stream) fails just as an error does, otherwise
           the loop could spin without progress. */
        if (count <= 0) {
            return -1;
        }
        length += (size_t)count;
    }
    return (long)length;
}

static void closeSession(struct Session *session)
{
    /* The channel belongs to the ssh session, so it goes first. The NULL tests let this clean up
       after an openSession that stopped halfway. */
    if (session->channel != NULL) {
        ssh_channel_close(session->channel);
        ssh_channel_free(session->channel);
    }
    if (session->ssh != NULL) {
        ssh_disconnect(session->ssh);
        ssh_free(session->ssh);
    }
    memset(session, 0, sizeof *session);
}

static int openSession(struct Session *session)
{
    memset(session, 0, sizeof *session);
    session->ssh = ssh_new();
    if (session->ssh == NULL) {
        return -1;
    }
    int noDelay = 1;
    int processConfig = 0;
    long timeoutS = 10;
    ssh_key key = NULL;
    /* The chain stops at the first failure, and its order matters: options must be set before
       connecting, and the server's key must match known_hosts before the client authenticates.
       Turning off PROCESS_CONFIG keeps the user's ssh configuration from changing the run, and
       NODELAY stops small writes from being held back by TCP. */
    int ok = ssh_options_set(session->ssh, SSH_OPTIONS_HOST, "127.0.0.1") == SSH_OK &&
             ssh_options_set(session->ssh, SSH_OPTIONS_PORT_STR, g_port) == SSH_OK &&
             ssh_options_set(session->ssh, SSH_OPTIONS_PROCESS_CONFIG, &processConfig) == SSH_OK &&
             ssh_options_set(session->ssh, SSH_OPTIONS_NODELAY, &noDelay) == SSH_OK &&
             ssh_options_set(session->ssh, SSH_OPTIONS_TIMEOUT, &timeoutS) == SSH_OK &&
             ssh_options_set(session->ssh, SSH_OPTIONS_KNOWNHOSTS, g_knownHosts) == SSH_OK &&
             ssh_connect(session->ssh) == SSH_OK && ssh_session_is_known_server(session->ssh) == SSH_KNOWN_HOSTS_OK &&
             ssh_pki_import_privkey_file(g_identity, NULL, NULL, NULL, &key) == SSH_OK &&
             ssh_userauth_publickey(session->ssh, NULL, key) == SSH_AUTH_SUCCESS &&
             (session->channel = ssh_channel_new(session->ssh)) != NULL &&
             ssh_channel_open_session(session->channel) == SSH_OK &&
             ssh_channel_request_subsystem(session->channel, "netconf") == SSH_OK &&
             ssh_channel_write(session->channel, HELLO, sizeof HELLO - 1) == (int)(sizeof HELLO - 1);
    ssh_key_free(key);
    long length = ok ? readToMarker(session->channel, END_OF_MESSAGE) : -1;
    if (length < 0) {
        closeSession(session);
        return -1;
    }
    g_reply[length] = '\0';
    /* This client always offers 1.1, so the server naming it too is enough to settle on chunked
       framing for everything after the hellos. */
    session->chunked = strstr(g_reply, "urn:ietf:params:netconf:base:1.1") != NULL;
    return 0;
}

static int loadRequest(struct Request *request, const char *kind, const char *expected, const char *path)
{
    request->kind = kind;
    request->expected = expected;
    FILE *file = fopen(path, "r");
    if (file == NULL) {
        return -1;
    }
    /* One byte is kept back for the terminator. End of file must be met within this read, so the
       longest file accepted is 8190 bytes; a read error also leaves feof unset and is refused. */
    size_t length = fread(request->text, 1, sizeof request->text - 1, file);
    int tooLong = !feof(file);
    fclose(file);
    request->text[length] = '\0';
    return tooLong || length == 0 ? -1 : 0;
}

/* For the text "<rpc/>", chunked gives "\n#6\n<rpc/>\n##\n" (14 bytes) and the older framing
   "<rpc/>]]>]]>" (12 bytes). The 32 spare bytes in framed cover the header, the end marker and the
   terminator for the longest text. */
static void frameRequest(struct Request *request, int chunked)
{
    size_t length = strlen(request->text);
    int written = chunked ? snprintf(request->framed, sizeof request->framed, "\n#%zu\n%s%s", length, request->text,
                                     END_OF_CHUNKS)
                          : snprintf(request->framed, sizeof request->framed, "%s%s", request->text, END_OF_MESSAGE);
    request->framedLength = (size_t)written;
}

static int runRequests(struct Session *session, const struct Request *request, int runs, enum Measure measure,
                       long long *figures)
{
    const char *marker = session->chunked ? END_OF_CHUNKS : END_OF_MESSAGE;
    for (int run = 0; run < runs; run++) {
        /* All three measures are taken on every run, whichever is reported, so the work around the
           request stays the same. Counting starts before the clocks are read and stops after them,
           keeping its own cost out of the times. */
        qx_bench_heap_count_start();
        unsigned long long cpuStart = clockNs(CLOCK_THREAD_CPUTIME_ID);
        unsigned long long start = nowNs();
        int written = ssh_channel_write(session->channel, request->framed, (uint32_t)request->framedLength);
        /* After a short write no complete request is on its way, so waiting for a reply would only
           run into the timeout. */
        long length = written == (int)request->framedLength ? readToMarker(session->channel, marker) : -1;
        unsigned long long took = nowNs() - start;
        unsigned long long cpu = clockNs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        long long allocations = qx_bench_heap_count_stop();
        figures[run] = measure == MEASURE_HEAP  ? allocations
                       : measure == MEASURE_CPU ? (long long)cpu
                                                : (long long)took;
        if (length < 0) {
            return -1;
        }
        /* Terminating and searching the reply come after the figure is stored, so the check costs
           no measured time. */
        g_reply[length] = '\0';
        if (strstr(g_reply, request->expected) == NULL) {
            return -1;
        }
    }
    return 0;
}

/* Times the opening alone, from ssh_new to the server's hello; closing is left out. A failed
   openSession has already cleaned up after itself, hence the plain return. */
static int runSetUps(int runs, long long *times)
{
    for (int run = 0; run < runs; run++) {
        struct Session fresh;
        unsigned long long start = nowNs();
        int opened = openSession(&fresh);
        times[run] = (long long)(nowNs() - start);
        if (opened != 0) {
            return -1;
        }
        closeSession(&fresh);
    }
    return 0;
}

static const char *option(int argc, char **argv, const char *name)
{
    /* Names are expected at odd positions with their values behind them. A last name without a
       value is not looked at, and the first of two equal names wins. */
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], name) == 0) {
            return argv[i + 1];
        }
    }
    return "";
}

int main(int argc, char **argv)
{
    static struct Request requests[3];
    static long long figures[RUNS_MAX];
    static char identity[4096], knownHosts[4096];
    const char *fixture = option(argc, argv, "--fixture");
    g_port = option(argc, argv, "--port");
    if (fixture[0] == '\0' || g_port[0] == '\0' ||
        loadRequest(&requests[0], "accepted", "<ok/>", option(argc, argv, "--accepted")) != 0 ||
        loadRequest(&requests[1], "refused", "rpc-error>", option(argc, argv, "--refused")) != 0 ||
        loadRequest(&requests[2], "get", "<data", option(argc, argv, "--get")) != 0) {
        fprintf(stderr, "usage: qxbench_netconf_floor --port PORT --fixture DIR --accepted FILE --refused FILE "
                        "--get FILE\n");
        return 2;
    }
    snprintf(identity, sizeof identity, "%s/client_key", fixture);
    snprintf(knownHosts, sizeof knownHosts, "%s/known_hosts", fixture);
    g_identity = identity;
    g_knownHosts = knownHosts;

    struct Session session;
    if (openSession(&session) != 0) {
        printf("error cannot open a NETCONF session on port %s\n", g_port);
        return 1;
    }
    /* The served session's hello decides the framing once for all requests, which is why this
       waits until that session is open. */
    for (int i = 0; i < 3; i++) {
        frameRequest(&requests[i], session.chunked);
    }
    /* Standard output is a pipe when driven by the bench and would be fully buffered, leaving the
       driver waiting for an answer still held here. */
    setvbuf(stdout, NULL, _IOLBF, 0);
    char line[128];
    while (fgets(line, sizeof line, stdin) != NULL) {
        char kind[32];
        int runs = 0;
        /* The upper bound protects figures, which has RUNS_MAX entries; %31s likewise fits kind
           with its terminator. */
        if (sscanf(line, "%31s %d", kind, &runs) != 2 || runs < 1 || runs > RUNS_MAX) {
            printf("error bad command\n");
            continue;
        }
        /* Stays -1 unless a kind matches, so an unknown one is answered with an error. */
        int failed = -1;
        if (strcmp(kind, "setup") == 0) {
            failed = runSetUps(runs, figures);
        }
        enum Measure measure = strncmp(kind, "heap-", 5) == 0  ? MEASURE_HEAP
                               : strncmp(kind, "cpu-", 4) == 0 ? MEASURE_CPU
                                                               : MEASURE_TIME;
        /* Skips the prefix: "heap-get" becomes "get". "heap-setup" matches no request and fails,
           as set-ups are only timed. */
        const char *requestKind = measure == MEASURE_HEAP ? kind + 5 : measure == MEASURE_CPU ? kind + 4 : kind;
        for (int i = 0; i < 3; i++) {
            if (strcmp(requestKind, requests[i].kind) == 0) {
                failed = runRequests(&session, &requests[i], runs, measure, figures);
            }
        }
        if (failed != 0) {
            printf("error %s failed\n", kind);
            continue;
        }
        fputs("ok", stdout);
        for (int run = 0; run < runs; run++) {
            printf(" %lld", figures[run]);
        }
        fputs("\n", stdout);
    }
    closeSession(&session);
    return 0;
}
