/* A NETCONF client on libnetconf2, as an agent developer would write one: it
 * connects over SSH with a key, checks the host against a known_hosts file,
 * builds its YANG context from what the server serves (the schema folder
 * given is empty, and the client runs in it: every module comes from
 * get-schema or is built into the libraries), then runs get, get-config,
 * lock, edit-config, unlock and closes the session.
 *
 * Each step prints one line on standard output: "STEP: ok", with the
 * top-level data nodes of a reply that holds data as module:name ("?" for a
 * node the client could not match to a module), or "STEP: failed: WHY". The
 * first failure ends the run with exit status 1; usage errors exit 2. */
#include <libssh/libssh.h>
#include <libyang/libyang.h>
#include <nc_client.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum {
    kReplyTimeoutMs = 10000,
    /* A reply read may return a notification first; none is expected. */
    kMaxReadsPerReply = 8,
    kMaxEditBytes = 64 * 1024,
    /* A reply's data has a top node per module. */
    kMaxListedNodes = 16,
    kMaxNodeNameBytes = 256,
    kExitFailed = 1,
    kExitUsage = 2,
};

static const char kUsage[] = "usage: netconf2-sequence HOST PORT USER PRIVATE-KEY PUBLIC-KEY KNOWN-HOSTS "
                             "SCHEMA-DIR EDIT-CONFIG-FILE\n";

static int checkHostKey(const char *hostname, ssh_session ssh, void *knownHosts)
{
    (void)hostname;
    if (ssh_options_set(ssh, SSH_OPTIONS_KNOWNHOSTS, knownHosts) != SSH_OK) {
        return -1;
    }
    return ssh_session_is_known_server(ssh) == SSH_KNOWN_HOSTS_OK ? 0 : -1;
}

static void printLibraryMessage(const struct nc_session *session, NC_VERB_LEVEL level, const char *message)
{
    (void)session;
    (void)level;
    (void)fprintf(stderr, "libnetconf2: %s\n", message);
}

/* The content of FILE (at most kMaxEditBytes), NUL-terminated; NULL when it
 * cannot be read. */
static char *readEditContent(const char *path)
{
    FILE *file = fopen(path, "rb");
    if (file == NULL) {
        return NULL;
    }
    char *text = malloc(kMaxEditBytes + 1);
    size_t length = text != NULL ? fread(text, 1, kMaxEditBytes + 1, file) : 0;
    int failed = text == NULL || ferror(file) || length == 0 || length > kMaxEditBytes;
    (void)fclose(file);
    if (failed) {
        free(text);
        return NULL;
    }
    text[length] = '\0';
    return text;
}

static const char *messageTypeText(NC_MSG_TYPE type)
{
    switch (type) {
    case NC_MSG_WOULDBLOCK: return "no reply in time";
    case NC_MSG_REPLY_ERR_MSGID: return "reply with a missing or wrong message-id";
    case NC_MSG_NOTIF: return "only notifications";
    default: return "the reply could not be read";
    }
}

static const struct lyd_node *childNamed(const struct lyd_node *parent, const char *name)
{
    for (const struct lyd_node *child = lyd_child(parent); child != NULL; child = child->next) {
        if (strcmp(LYD_NAME(child), name) == 0) {
            return child;
        }
    }
    return NULL;
}

/* An rpc-error's tag and message, as the envelope holds them. */
static void printRpcError(const struct lyd_node *error)
{
    const struct lyd_node *tag = childNamed(error, "error-tag");
    const struct lyd_node *message = childNamed(error, "error-message");
    printf("failed: rpc-error %s%s%s\n", tag != NULL ? lyd_get_value(tag) : "(no tag)", message != NULL ? ": " : "",
           message != NULL ? lyd_get_value(message) : "");
}

static int compareNames(const void *left, const void *right)
{
    return strcmp(*(const char *const *)left, *(const char *const *)right);
}

/* The data's top-level nodes as module:name, sorted: the server may put the
 * modules' trees in any order. */
static void printDataNodes(const struct lyd_node *op)
{
    const struct lyd_node *data = childNamed(op, "data");
    if (data == NULL || data->schema == NULL || !(data->schema->nodetype & LYD_NODE_ANY)) {
        printf(" (no data)");
        return;
    }
    const struct lyd_node_any *any = (const struct lyd_node_any *)data;
    if (any->value_type != LYD_ANYDATA_DATATREE) {
        printf(" (data not parsed)");
        return;
    }
    char names[kMaxListedNodes][kMaxNodeNameBytes];
    const char *sorted[kMaxListedNodes];
    size_t count = 0;
    const struct lyd_node *node = any->value.tree;
    for (; node != NULL && count < kMaxListedNodes; node = node->next, count++) {
        (void)snprintf(names[count], sizeof names[count], "%s:%s",
                       node->schema != NULL ? lyd_owner_module(node)->name : "?", LYD_NAME(node));
        sorted[count] = names[count];
    }
    qsort(sorted, count, sizeof sorted[0], compareNames);
    for (size_t at = 0; at < count; at++) {
        printf(" %s", sorted[at]);
    }
    if (node != NULL) {
        printf(" (and more)");
    }
}

/* Sends RPC (taking it), prints the step's line, and says whether it got ok
 * or data. */
static int runStep(struct nc_session *session, const char *step, struct nc_rpc *rpc)
{
    printf("%s: ", step);
    int succeeded = 0;
    uint64_t messageId = 0;
    if (rpc == NULL) {
        printf("failed: the rpc could not be built\n");
    } else if (nc_send_rpc(session, rpc, kReplyTimeoutMs, &messageId) != NC_MSG_RPC) {
        printf("failed: the rpc could not be sent\n");
    } else {
        struct lyd_node *envelope = NULL;
        struct lyd_node *op = NULL;
        NC_MSG_TYPE type = NC_MSG_NOTIF;
        for (int read = 0; read < kMaxReadsPerReply && type == NC_MSG_NOTIF; read++) {
            type = nc_recv_reply(session, rpc, messageId, kReplyTimeoutMs, &envelope, &op);
        }
        const struct lyd_node *error = type == NC_MSG_REPLY ? childNamed(envelope, "rpc-error") : NULL;
        if (type != NC_MSG_REPLY) {
            printf("failed: %s\n", messageTypeText(type));
        } else if (error != NULL) {
            printRpcError(error);
        } else if (op != NULL) {
            printf("ok");
            printDataNodes(op);
            printf("\n");
            succeeded = 1;
        } else if (childNamed(envelope, "ok") != NULL) {
            printf("ok\n");
            succeeded = 1;
        } else {
            printf("failed: a reply with neither ok, data nor rpc-error\n");
        }
        lyd_free_all(envelope);
        lyd_free_all(op);
    }
    nc_rpc_free(rpc);
    (void)fflush(stdout);
    return succeeded;
}

static int runSequence(struct nc_session *session, const char *editContent)
{
    return runStep(session, "get", nc_rpc_get(NULL, NC_WD_UNKNOWN, NC_PARAMTYPE_CONST)) &&
           runStep(session, "get-config",
                   nc_rpc_getconfig(NC_DATASTORE_RUNNING, NULL, NC_WD_UNKNOWN, NC_PARAMTYPE_CONST)) &&
           runStep(session, "lock", nc_rpc_lock(NC_DATASTORE_RUNNING)) &&
           runStep(session, "edit-config",
                   nc_rpc_edit(NC_DATASTORE_RUNNING, NC_RPC_EDIT_DFLTOP_UNKNOWN, NC_RPC_EDIT_TESTOPT_UNKNOWN,
                               NC_RPC_EDIT_ERROPT_UNKNOWN, editContent, NC_PARAMTYPE_CONST)) &&
           runStep(session, "unlock", nc_rpc_unlock(NC_DATASTORE_RUNNING));
}

int main(int argc, char **argv)
{
    if (argc != 9) {
        (void)fputs(kUsage, stderr);
        return kExitUsage;
    }
    const char *host = argv[1];
    char *portEnd = NULL;
    long port = strtol(argv[2], &portEnd, 10);
    if (*portEnd != '\0' || port <= 0 || port > 65535) {
        (void)fputs(kUsage, stderr);
        return kExitUsage;
    }
    char *editContent = readEditContent(argv[8]);
    if (editContent == NULL) {
        printf("edit-config file: failed: cannot read %s\n", argv[8]);
        return kExitFailed;
    }

    /* libyang also looks for modules in the working folder. */
    if (chdir(argv[7]) != 0) {
        printf("schema folder: failed: cannot enter %s\n", argv[7]);
        free(editContent);
        return kExitFailed;
    }
    nc_client_init();
    nc_verbosity(NC_VERB_WARNING);
    nc_set_print_clb_session(printLibraryMessage);
    int ready = nc_client_set_schema_searchpath(argv[7]) == 0 && nc_client_ssh_set_username(argv[3]) == 0 &&
                nc_client_ssh_add_keypair(argv[5], argv[4]) == 0;
    nc_client_ssh_set_auth_pref(NC_SSH_AUTH_PASSWORD, -1);
    nc_client_ssh_set_auth_pref(NC_SSH_AUTH_INTERACTIVE, -1);
    nc_client_ssh_set_auth_hostkey_check_clb(checkHostKey, argv[6]);

    struct nc_session *session = ready ? nc_connect_ssh(host, (uint16_t)port, NULL) : NULL;
    printf("connect: %s\n", session != NULL ? "ok" : "failed: no NETCONF session (see the library's messages)");
    (void)fflush(stdout);
    int succeeded = 0;
    if (session != NULL) {
        succeeded = runSequence(session, editContent);
        /* Sends close-session and waits for its reply. */
        nc_session_free(session, NULL);
        printf("close: done\n");
    }
    free(editContent);
    nc_client_destroy();
    return succeeded ? EXIT_SUCCESS : kExitFailed;
}
