// Single-PDN service: the interface test, the start and stop of the service on
// the Comware router, the one-time interface initialization run from the event
// loop, the activation entry, and the dialer shutdown for plain Linux CPEs.
#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include "qxCtrlLte.h"
#include "qxCtrlLteLog.h"
#include "qxCtrlLteNetconfSend.h"
#include "quorvexComwareNetconf.h"
#include "quorvexIo.h"
#include "quorvexPlatformIo.h"

namespace {

// The single-PDN switch last asked of the Comware path. Written on the
// agent's configuration path and read by its event loop: one 32-bit value,
// accessed atomically so neither thread sees a torn or stale-forever value.
BOOL s_H3CLteEnable = FALSE;

void SetH3CLteEnable(BOOL Enable)
{
    __atomic_store_n(&s_H3CLteEnable, Enable, __ATOMIC_RELAXED);
}

BOOL GetH3CLteEnable(void)
{
    return __atomic_load_n(&s_H3CLteEnable, __ATOMIC_RELAXED);
}

const char kProcDir[] = "/proc";
const char kCmdLinePathFormat[] = "/proc/%d/cmdline";
const char kDialerMarker[] = "ECM_DEMO";
constexpr size_t kFilePathSize = 1024;
// Only a command line shorter than this is examined.
constexpr size_t kCmdLineSize = 128;

// Both interfaces exist on the device; the cellular one is asked only when the
// channel interface is there.
BOOL AreInterfacesInitialized(void)
{
    if (QX_ComwareGetIfIndexByName(QXCTRL_LTE_CHANNEL_IF_NAME) == 0) {
        return FALSE;
    }
    return QX_ComwareGetIfIndexByName(QXCTRL_LTE_CELLULAR_IF_NAME) != 0 ? TRUE : FALSE;
}

} // namespace

// Switches the DHCP client of the channel interface off and takes it down. A
// missing channel interface is not an error: the initialization relies on
// that to reach the creation of the interface.
static QX_ERR_T _QXCtrl_LteH3CSinglePdnStop(void)
{
    QX_ERR_T ret = 0;
    char *xmlRequest = NULL;
    uint32_t ifIndex = 0;

    ifIndex = QX_ComwareGetIfIndexByName(QXCTRL_LTE_CHANNEL_IF_NAME);
    if (ifIndex == 0) {
        QX_LOG_WARNING("Get ifIndex(%s) failed\n", QXCTRL_LTE_CHANNEL_IF_NAME);
        goto CommonReturn;
    }

    xmlRequest = QXCTRL_LTE_NETCONF_ALLOC(&ret);
    if (xmlRequest == NULL) {
        goto CommonReturn;
    }

    (void)QXCTRL_LTE_NETCONF_SEND(xmlRequest, g_QXCtrlLteChannelDown, ifIndex, &ret);

CommonReturn:
    if (xmlRequest != NULL) {
        QX_AgentMemFree(xmlRequest);
    }
    return ret;
}

// Brings the channel interface up, then switches its DHCP client on and states
// the dial-on-demand settings again. On success, the second send's result.
static QX_ERR_T _QXCtrl_LteH3CSinglePdnStart(void)
{
    QX_ERR_T ret = 0;
    char *xmlRequest = NULL;
    uint32_t ifIndex = 0;

    ifIndex = QX_ComwareGetIfIndexByName(QXCTRL_LTE_CHANNEL_IF_NAME);
    if (ifIndex == 0) {
        ret = -QX_EINVAL;
        QX_LOG_ERROR("LTE H3C channel interface not exist\n");
        goto CommonReturn;
    }

    xmlRequest = QXCTRL_LTE_NETCONF_ALLOC(&ret);
    if (xmlRequest == NULL) {
        goto CommonReturn;
    }

    if (!QXCTRL_LTE_NETCONF_SEND(xmlRequest, g_QXCtrlLteChannelUp, ifIndex, &ret)) {
        goto CommonReturn;
    }
    (void)QXCTRL_LTE_NETCONF_SEND(xmlRequest, g_QXCtrlLteChannelEdit, ifIndex, &ret);

CommonReturn:
    if (xmlRequest != NULL) {
        QX_AgentMemFree(xmlRequest);
    }
    return ret;
}

// Creates the channel interface on the cellular interface, dial-on-demand
// routing on it, and its security-zone settings. The first failure ends the
// series; the device stays as far as it got.
static void _QXCtrl_LteH3CCellularInit(void)
{
    QX_ERR_T ret = 0;
    char *xmlRequest = NULL;
    uint32_t ifIndex = 0;

    ret = _QXCtrl_LteH3CSinglePdnStop();
    if (ret < 0) {
        goto CommonReturn;
    }

    ifIndex = QX_ComwareGetIfIndexByName(QXCTRL_LTE_CELLULAR_IF_NAME);
    if (ifIndex == 0) {
        ret = -QX_EINVAL;
        QX_LOG_WARNING("Get ifindex(%s) failed\n", QXCTRL_LTE_CELLULAR_IF_NAME);
        goto CommonReturn;
    }

    xmlRequest = QXCTRL_LTE_NETCONF_ALLOC(&ret);
    if (xmlRequest == NULL) {
        goto CommonReturn;
    }

    // A half-made channel from an earlier series is removed first.
    if (!QXCTRL_LTE_NETCONF_SEND(xmlRequest, g_QXCtrlLteCellularDel, ifIndex, &ret) ||
        !QXCTRL_LTE_NETCONF_SEND(xmlRequest, g_QXCtrlLteCellularInit, ifIndex, &ret)) {
        goto CommonReturn;
    }

    // The channel interface exists once its cellular channel was created.
    ifIndex = QX_ComwareGetIfIndexByName(QXCTRL_LTE_CHANNEL_IF_NAME);
    if (ifIndex == 0) {
        ret = -QX_EINVAL;
        QX_LOG_ERROR("Lte channel interface is not exist\n");
        goto CommonReturn;
    }

    if (!QXCTRL_LTE_NETCONF_SEND(xmlRequest, g_QXCtrlLteDdrInit, ifIndex, &ret) ||
        !QXCTRL_LTE_NETCONF_SEND(xmlRequest, g_QXCtrlLteChannelInit, ifIndex, &ret)) {
        goto CommonReturn;
    }
    (void)QXCTRL_LTE_NETCONF_SEND(xmlRequest, g_QXCtrlLteSecurityInit, ifIndex, &ret);

CommonReturn:
    if (xmlRequest != NULL) {
        QX_AgentMemFree(xmlRequest);
    }
}

static QX_ERR_T _QXCtrl_LteH3CSinglePdnEnable(const char *IfName, const QXCTRL_LTE_SINGLE_PDN_CONF *SinglePdnConf)
{
    QX_ERR_T ret = 0;

    (void)IfName; // the Comware interfaces have fixed names
    // Recorded first, on every call: the monitor callback starts the service
    // later when the interfaces do not exist yet.
    SetH3CLteEnable(SinglePdnConf->Enable != 0 ? TRUE : FALSE);

    if (!AreInterfacesInitialized()) {
        QX_LOG_INFO("Cellular and channel not initialized\n");
        goto CommonReturn;
    }

    ret = _QXCtrl_LteH3CSinglePdnStop();
    if (ret < 0 || SinglePdnConf->Enable == 0) {
        goto CommonReturn;
    }
    ret = _QXCtrl_LteH3CSinglePdnStart();

CommonReturn:
    return ret;
}

// TRUE when the command line in Filepath names the dialer. Only one read is
// made: a command line that fills the buffer is not examined.
static BOOL _QXCtrl_LteIsSinglePdnProcess(const char *Filepath)
{
    BOOL isSinglePdnProcess = FALSE;
    QX_FILE fd = QX_INVALID_FILE;
    char cmdLine[kCmdLineSize] = {0};
    QX_LEN_ERR_T len = 0;

    if (QX_Open(&fd, Filepath, 0, 0666) < 0) {
        goto CommonReturn;
    }

    len = QX_Read(fd, cmdLine, sizeof(cmdLine));
    if (len < 0 || (size_t)len >= sizeof(cmdLine)) {
        goto CommonReturn;
    }

    // The file separates and ends the arguments with NUL bytes: read them as one line.
    for (QX_LEN_ERR_T i = 0; i < len; i++) {
        if (cmdLine[i] == '\0') {
            cmdLine[i] = ' ';
        }
    }
    cmdLine[len] = '\0';

    if (strstr(cmdLine, kDialerMarker) != NULL) {
        isSinglePdnProcess = TRUE;
        QX_LOG_NOTICE("Find process cmdline:%s\n", cmdLine);
    }

CommonReturn:
    if (fd != QX_INVALID_FILE) {
        (void)QX_Close(fd);
    }
    return isSinglePdnProcess;
}

extern "C" {

BOOL _QXCtrl_LteIsSinglePdnIfName(const char *IfName)
{
    // The whole name, terminator included: a bounded prefix would admit every
    // interface whose name merely begins like the channel interface's.
    return QX_SafeStrCmp(QXCTRL_LTE_CHANNEL_IF_NAME, IfName, sizeof(QXCTRL_LTE_CHANNEL_IF_NAME)) == 0 ? TRUE : FALSE;
}

BOOL QXCtrl_LteSinglePdnConfCheck(const char *IfName, const QXCTRL_LTE_SINGLE_PDN_CONF *SinglePdnConf)
{
    (void)SinglePdnConf; // every Enable and Apn may be applied
    return _QXCtrl_LteIsSinglePdnIfName(IfName);
}

BOOL QXCtrl_LteSinglePdnConfSame(const QXCTRL_LTE_SINGLE_PDN_CONF *CurSinglePdnConf,
                                 const QXCTRL_LTE_SINGLE_PDN_CONF *NewSinglePdnConf)
{
    BOOL isSame = FALSE;

    // Only Enable reaches the device; the APN is not compared.
    if ((uint32_t)CurSinglePdnConf->Enable == (uint32_t)NewSinglePdnConf->Enable) {
        isSame = TRUE;
    }
    return isSame;
}

QX_ERR_T QXCtrl_LteSinglePdnEnable(const char *IfName, const QXCTRL_LTE_SINGLE_PDN_CONF *SinglePdnConf)
{
    return _QXCtrl_LteH3CSinglePdnEnable(IfName, SinglePdnConf);
}

void QXCtrl_LTEH3CMonitorCallBack(int Fd, short Event, void *Arg)
{
    QX_ERR_T ret = 0;

    (void)Fd;
    (void)Event;
    (void)Arg;

    if (AreInterfacesInitialized()) {
        return;
    }

    QX_LOG_INFO("Cellular and channel init by event\n");
    _QXCtrl_LteH3CCellularInit();

    // Whatever the initialization achieved, the service is restarted as the
    // last activation asked.
    ret = _QXCtrl_LteH3CSinglePdnStop();
    if (ret < 0 || !GetH3CLteEnable()) {
        return;
    }
    ret = _QXCtrl_LteH3CSinglePdnStart();
    if (ret < 0) {
        return;
    }
    QX_LOG_INFO("Cellular and channel init done by event\n");
}

QX_ERR_T _QXCtrl_LteSinglePdnDisable(void)
{
    QX_ERR_T ret = 0;
    DIR *dir = NULL;
    struct dirent *entry = NULL;
    char filepath[kFilePathSize];
    size_t pathLen = 0;
    pid_t pid = 0;
    int openErrno = 0;

    memset(filepath, 0, sizeof(filepath));
    dir = opendir(kProcDir);
    if (dir == NULL) {
        openErrno = errno;
        ret = -openErrno;
        QX_LOG_ERROR("Open dir /proc failed(%d:%s)\n", openErrno, strerror(openErrno));
        goto CommonReturn;
    }

    while ((entry = readdir(dir)) != NULL) {
        if (QX_SafeStrCmp(entry->d_name, ".", 2) == 0 || QX_SafeStrCmp(entry->d_name, "..", 2) == 0) {
            continue;
        }
        // Every name that does not begin with a decimal number is not a process.
        pid = (pid_t)atoi(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        pathLen = QX_SNPrintf(filepath, sizeof(filepath), kCmdLinePathFormat, (int)pid);
        if (pathLen >= sizeof(filepath)) {
            QX_LOG_ERROR("filename %s is overflow\n", filepath);
            continue;
        }
        if (_QXCtrl_LteIsSinglePdnProcess(filepath) != TRUE) {
            continue;
        }
        // The agent itself may carry the marker in its command line (a path
        // or an argument); ending it would end the scan with it.
        if (pid == getpid()) {
            continue;
        }

        ret = QX_KillPid(pid);
        if (ret == -QX_ESRCH) {
            ret = 0; // gone already
        }
        if (ret < 0) {
            QX_LOG_ERROR("Kill pid %d failed(%d:%s)\n", (int)pid, -ret, strerror(-ret));
            goto CommonReturn;
        }
    }

CommonReturn:
    if (dir != NULL) {
        (void)closedir(dir);
    }
    return ret;
}

} // extern "C"
