/* The log statement template of agent modules.
 *
 * A module defines QX_LOG_MODULE_ID before including this header. Its
 * statements then read
 *     QX_LOG_ERROR("apn is overflow\n");
 * and print "<" level name, module name ">" thread tag "[" function ":" line
 * "] " message. An error statement also prints the flex log (the trail of
 * recent messages) after "dump flexlog:" and empties it; the other levels only
 * add their message to it. Message arguments are evaluated once per use, so
 * they must be free of side effects. Nothing here allocates. */
#ifndef QUORVEX_LOG_TEMPLATE_H
#define QUORVEX_LOG_TEMPLATE_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "quorvexPlatformDefs.h"
#include "quorvexPlatformThread.h"

QX_EXTERN_C_BEGIN

#define QX_LOG_LEVEL_INFO 1U
#define QX_LOG_LEVEL_NOTICE 2U
#define QX_LOG_LEVEL_WARNING 3U
#define QX_LOG_LEVEL_ERROR 4U

/* Line selector of QX_LogTest: the statement's own line, or the flex-log dump. */
#define QX_LOG_LINE_DIRECT 1U
#define QX_LOG_LINE_DUMP 0U

#define QX_LOG_THREAD_TAG_SIZE 128

typedef void (*QX_LogFn)(const char *Tag, uint32_t Level, const char *Format, ...);

typedef struct {
    QX_LogFn LogFn;                           /* NULL: lines are not printed */
    void *Reserved;                           /* the agent core's own */
    const char *(*LevelName)(uint32_t Level); /* NULL: the level name is "" */
} QX_LOG_IMPL_ITEM;

/* Nonzero when the line (Direct: QX_LOG_LINE_DIRECT or QX_LOG_LINE_DUMP) of a
 * statement at Level in FuncName is to be printed. */
int QX_LogTest(uint32_t ModuleId, uint32_t Level, uint32_t Direct, const char *FuncName);
/* Never NULL. */
const QX_LOG_IMPL_ITEM *QX_LogGetImplItem(uint32_t ModuleId);
const char *QX_AgentLogGetTag(void);
const char *QX_LogGetModuleName(uint32_t ModuleId);

/* Adds one formatted message to the flex log; 0 when it was recorded. */
int QX_FlexLogSetFormatData(const char *Format, ...);
const char *QX_FlexLogGetFormatBuff(void);
void QX_FlexLogDataReset(void);

/* The thread tag for the given ids and name (NULL: no name could be read):
 * "[pid:tid:name]", "[tid:name]" without a pid, "" without a tid. */
static inline void QX_LogFormatThreadTag(char *Tag, size_t Size, long Pid, long Tid, const char *Name)
{
    Tag[0] = '\0';
    if (Tid == 0) {
        return;
    }
    if (Name != NULL) {
        if (Pid != 0) {
            (void)snprintf(Tag, Size, "[%lu:%lu:%s]", (unsigned long)Pid, (unsigned long)Tid, Name);
        } else {
            (void)snprintf(Tag, Size, "[%lu:%s]", (unsigned long)Tid, Name);
        }
    } else if (Pid != 0) {
        (void)snprintf(Tag, Size, "[%lu:%lu]", (unsigned long)Pid, (unsigned long)Tid);
    } else {
        (void)snprintf(Tag, Size, "[%lu]", (unsigned long)Tid);
    }
}

/* The calling thread's tag, in a buffer of the calling thread that stays
 * valid until its next call. */
static inline const char *QX_LogGetThreadInfo(void)
{
    static __thread char threadTag[QX_LOG_THREAD_TAG_SIZE];
    char threadName[QX_THREAD_NAME_SIZE];
    long pid = 0;
    long tid = 0;

    memset(threadName, 0, sizeof(threadName));
    threadTag[0] = '\0';
    tid = QX_PlatformGetCurrentThreadId();
    pid = QX_PlatformGetCurrentProcessId();
    QX_LogFormatThreadTag(threadTag, sizeof(threadTag), pid, tid,
                          QX_ThreadGetName(threadName, sizeof(threadName)) == 0 ? threadName : NULL);
    return threadTag;
}

/* Never called: lets the compiler check a statement's format and arguments. */
static inline void QX_LogCheckFormat(const char *Format, ...) __attribute__((format(printf, 1, 2)));
static inline void QX_LogCheckFormat(const char *Format, ...)
{
    (void)Format;
}

QX_EXTERN_C_END

#define QX_LOG_PREFIX "<%s%s>%s[%s:%d] "
#define QX_LOG_DUMP_FORMAT QX_LOG_PREFIX "dump flexlog:\n%s"

/* Prints one line: LineFormat is the prefix followed by the message format. */
#define QX_LOG_PRINT_LINE(FuncName, Line, Level, Selector, LineFormat, ...)                                            \
    do {                                                                                                               \
        if (QX_LogTest(QX_LOG_MODULE_ID, (Level), (Selector), (FuncName)) != 0) {                                      \
            const QX_LOG_IMPL_ITEM *qxLogItem_ = QX_LogGetImplItem(QX_LOG_MODULE_ID);                                  \
            QX_LogFn qxLogFn_ = qxLogItem_->LogFn;                                                                     \
            if (qxLogFn_ != NULL) {                                                                                    \
                const char *qxLogTag_ = QX_AgentLogGetTag();                                                           \
                const char *qxLogLevel_ = qxLogItem_->LevelName != NULL ? qxLogItem_->LevelName(Level) : "";           \
                const char *qxLogModule_ = QX_LogGetModuleName(QX_LOG_MODULE_ID);                                      \
                const char *qxLogThread_ = QX_LogGetThreadInfo();                                                      \
                qxLogFn_(qxLogTag_, (Level), (LineFormat), qxLogLevel_, qxLogModule_, qxLogThread_, (FuncName),        \
                         (int)(Line), ##__VA_ARGS__);                                                                  \
            }                                                                                                          \
        }                                                                                                              \
    } while (0)

/* One statement with an explicit enclosing operation and line, for helpers
 * that log on behalf of their caller. LineFormat must be QX_LOG_PREFIX
 * followed by MsgFormat. */
#define QX_LOG_STATEMENT_AT(FuncName, Line, Level, LineFormat, MsgFormat, ...)                                         \
    do {                                                                                                               \
        if ((Level) == QX_LOG_LEVEL_ERROR) {                                                                           \
            QX_LOG_PRINT_LINE(FuncName, Line, Level, QX_LOG_LINE_DIRECT, LineFormat, ##__VA_ARGS__);                   \
            if (QX_FlexLogSetFormatData((MsgFormat), ##__VA_ARGS__) == 0) {                                            \
                QX_LOG_PRINT_LINE(FuncName, Line, Level, QX_LOG_LINE_DUMP, QX_LOG_DUMP_FORMAT,                         \
                                  QX_FlexLogGetFormatBuff());                                                          \
            }                                                                                                          \
            QX_FlexLogDataReset();                                                                                     \
        } else {                                                                                                       \
            (void)QX_FlexLogSetFormatData((MsgFormat), ##__VA_ARGS__);                                                 \
            QX_LOG_PRINT_LINE(FuncName, Line, Level, QX_LOG_LINE_DIRECT, LineFormat, ##__VA_ARGS__);                   \
        }                                                                                                              \
    } while (0)

/* A statement with a literal message format. */
#define QX_LOG_AT(FuncName, Line, Level, Format, ...)                                                                  \
    do {                                                                                                               \
        if (0) {                                                                                                       \
            QX_LogCheckFormat(Format, ##__VA_ARGS__);                                                                  \
        }                                                                                                              \
        QX_LOG_STATEMENT_AT(FuncName, Line, Level, QX_LOG_PREFIX Format, Format, ##__VA_ARGS__);                       \
    } while (0)

#define QX_LOG_ERROR(Format, ...) QX_LOG_AT(__func__, __LINE__, QX_LOG_LEVEL_ERROR, Format, ##__VA_ARGS__)
#define QX_LOG_WARNING(Format, ...) QX_LOG_AT(__func__, __LINE__, QX_LOG_LEVEL_WARNING, Format, ##__VA_ARGS__)
#define QX_LOG_NOTICE(Format, ...) QX_LOG_AT(__func__, __LINE__, QX_LOG_LEVEL_NOTICE, Format, ##__VA_ARGS__)
#define QX_LOG_INFO(Format, ...) QX_LOG_AT(__func__, __LINE__, QX_LOG_LEVEL_INFO, Format, ##__VA_ARGS__)

#endif
