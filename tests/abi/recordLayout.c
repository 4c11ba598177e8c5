/* The router's numbers that an agent built apart from the module relies on:
 * the system's errno values (the module passes them on next to its own) and
 * the records' sizes and offsets. Compiled only in the MIPS cross-builds,
 * where they are the router's; a wrong number fails the build. */
#include <errno.h>
#include <stddef.h>

#include "qxCtrlLte.h"

#if !defined(__mips__) || !defined(__linux__)
#error "the router's numbers hold on MIPS Linux only"
#endif

/* The column of the target being built. */
#if _MIPS_SIM == _ABIO32
#define QX_ROUTER_VALUE(Mipsel, Mips64el) (Mipsel)
#elif _MIPS_SIM == _ABI64
/* The n64 build keeps the second number of a row and discards the first, so the pointer row's (4,
   8) becomes (8) here and (4) under o32. An n32 build matches neither branch and stops at the
   error below instead of borrowing a column. */
#define QX_ROUTER_VALUE(Mipsel, Mips64el) (Mips64el)
#else
#error "a MIPS ABI that no router target uses"
#endif

/* The null pointer is never followed: sizeof takes only the member's type. The Apn rows need this
   because padding can hide a changed array. In the single-PDN record 4 + 63 = 67 bytes round up to
   68 at alignment 4, and an Apn of 62 bytes would still give 68. In the multi-PDN record 8 + 63 =
   71 rounds up to 72 in the same way. */
#define QX_MEMBER_SIZE(Type, Member) sizeof(((Type *)0)->Member)

/* What, on mipsel (o32), on mips64el (n64). The pointer row shows that the
 * right column was taken. */
#define QX_ROUTER_FACTS(X)                                                                                             \
    X(EINVAL, 22, 22)                                                                                                  \
    X(ENOMEM, 12, 12)                                                                                                  \
    X(EOVERFLOW, 79, 79)                                                                                               \
    X(ESRCH, 3, 3)                                                                                                     \
    X(sizeof(void *), 4, 8)                                                                                            \
    X(sizeof(QX_ERR_T), 4, 4)                                                                                          \
    X(sizeof(BOOL), 4, 4)                                                                                              \
    X(sizeof(QXCTRL_LTE_TYPE), 4, 4)                                                                                   \
    X(sizeof(QXCTRL_LTE_SINGLE_PDN_CONF), 68, 68)                                                                      \
    X(_Alignof(QXCTRL_LTE_SINGLE_PDN_CONF), 4, 4)                                                                      \
    X(offsetof(QXCTRL_LTE_SINGLE_PDN_CONF, Enable), 0, 0)                                                              \
    X(offsetof(QXCTRL_LTE_SINGLE_PDN_CONF, Apn), 4, 4)                                                                 \
    X(QX_MEMBER_SIZE(QXCTRL_LTE_SINGLE_PDN_CONF, Apn), 63, 63)                                                         \
    X(sizeof(QXCTRL_LTE_MULTI_PDN_CONF), 72, 72)                                                                       \
    X(_Alignof(QXCTRL_LTE_MULTI_PDN_CONF), 4, 4)                                                                       \
    X(offsetof(QXCTRL_LTE_MULTI_PDN_CONF, Enable), 0, 0)                                                               \
    X(offsetof(QXCTRL_LTE_MULTI_PDN_CONF, Index), 4, 4)                                                                \
    X(offsetof(QXCTRL_LTE_MULTI_PDN_CONF, Apn), 8, 8)                                                                  \
    X(QX_MEMBER_SIZE(QXCTRL_LTE_MULTI_PDN_CONF, Apn), 63, 63)                                                          \
    X(sizeof(QXCTRL_LTE_CONF), 76, 76)                                                                                 \
    X(_Alignof(QXCTRL_LTE_CONF), 4, 4)                                                                                 \
    X(offsetof(QXCTRL_LTE_CONF, LteType), 0, 0)                                                                        \
    X(offsetof(QXCTRL_LTE_CONF, SinglePdnConf), 4, 4)                                                                  \
    X(offsetof(QXCTRL_LTE_CONF, MultiPdnConf), 4, 4)

/* One row becomes one complete declaration, its semicolon included. The # operator takes the
   arguments as they are spelled in the table, so a failure on the first row names EINVAL and both
   expected numbers, not the value that EINVAL expands to. */
#define QX_ASSERT_ROUTER_FACT(What, Mipsel, Mips64el)                                                                  \
    _Static_assert((What) == QX_ROUTER_VALUE(Mipsel, Mips64el),                                                        \
                   #What " differs from the router's (mipsel " #Mipsel ", mips64el " #Mips64el ")");

/* The table receives the macro's name and applies it to each row at file scope, which yields
   declarations only and no code or data. A new row in the table is therefore checked without any
   change here. The last rows put both PDN records at offset 4, so they share storage, and the
   larger one sets the size of the whole: 4 + 72 = 76. */
QX_ROUTER_FACTS(QX_ASSERT_ROUTER_FACT)
