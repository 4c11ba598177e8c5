#!/usr/bin/env bash
# Checks the module's binary interface: exactly the exported operations are
# defined, exactly the agent core's services are imported, and nothing but the
# C library (with its dynamic loader, which provides thread-local storage) and
# json-c is NEEDED: no C++ runtime, no agent core. Given the compiler's list of
# the public header's declarations (gcc -aux-info), it also checks that
# qxCtrlLte.h declares exactly the exported operations: the list below is the
# reference, so an operation added to the header alone fails too.
#
#   check-module-abi.sh path/to/libqxctrllte.so [path/to/qxCtrlLte.h.aux]
set -euo pipefail
usage="usage: check-module-abi.sh path/to/libqxctrllte.so [header-declarations.aux]"
module=${1:?$usage}
declarations=${2:-}

exports="QXCtrl_LtePbToConf QXCtrl_LteSinglePdnPbToConf QXCtrl_LteConfIsSame QXCtrl_LteSinglePdnConfSame
_QXCtrl_LteConfCheck QXCtrl_LteSinglePdnConfCheck _QXCtrl_LteIsSinglePdnIfName QXCtrl_LteConfToJson
QXCtrl_LteJsonToConf QXCtrl_LteSinglePdnConfToJson QXCtrl_LteSinglePdnJsonToConf QXCtrl_LteEnableIpv4
QXCtrl_LteSinglePdnEnable QXCtrl_LTEH3CMonitorCallBack _QXCtrl_LteSinglePdnDisable QXCtrl_LteGetGobiNetMode
QXCtrl_LteModuleCheckIsTM22 QXCtrl_LteModuleGetTugeEsimSwitch"
imports="QX_AgentMemZeroAlloc QX_AgentMemFree QX_SNPrintf QX_SafeStrCopy QX_SafeStrCmp QX_Open QX_Read QX_Close
QX_KillPid QX_RTCExecCmd QX_ThreadGetName QX_LogTest QX_LogGetImplItem QX_AgentLogGetTag QX_LogGetModuleName
QX_FlexLogSetFormatData QX_FlexLogGetFormatBuff QX_FlexLogDataReset QX_ComwareGetIfIndexByName
QX_ComwareNetconfSendRequestSyncXml"

sorted() { tr ' \n' '\n\n' | grep -v '^$' | sort; }
fail=0
defined=$(nm -D --defined-only "$module" | awk '$2 ~ /^[TDBRW]$/ {print $3}' | sort)
if [ "$defined" != "$(echo "$exports" | sorted)" ]; then
  echo "defined symbols differ from the exported operations:"
  diff <(echo "$exports" | sorted) <(echo "$defined") || true
  fail=1
fi
if [ -n "$declarations" ]; then
  # One line per function: /* path/qxCtrlLte.h:LINE:NC */ extern TYPE NAME (ARGS);
  declared=$(grep -E '^/\* [^ ]*/qxCtrlLte\.h:[0-9]+:' "$declarations" | sed -E 's/^.*[ *]([A-Za-z_][A-Za-z0-9_]*) \(.*$/\1/' | sort)
  if [ -z "$declared" ]; then
    echo "no declarations of qxCtrlLte.h in $declarations"
    fail=1
  elif [ "$declared" != "$(echo "$exports" | sorted)" ]; then
    echo "functions declared in qxCtrlLte.h differ from the exported operations:"
    diff <(echo "$exports" | sorted) <(echo "$declared") || true
    fail=1
  fi
fi
undefined_qx=$(nm -D --undefined-only "$module" | awk '{print $NF}' | grep '^QX_' | sort)
if [ "$undefined_qx" != "$(echo "$imports" | sorted)" ]; then
  echo "imported agent core services differ:"
  diff <(echo "$imports" | sorted) <(echo "$undefined_qx") || true
  fail=1
fi
needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
unexpected=$(echo "$needed" | grep -v -E '^(libc\.so\.[0-9]+|libjson-c\.so\.[0-9]+|ld-linux[-a-z0-9_]*\.so\.[0-9]+|ld\.so\.[0-9]+)$' || true)
if [ -n "$unexpected" ]; then
  echo "unexpected NEEDED entries: $unexpected"
  fail=1
fi
if [ $fail -eq 0 ]; then
  echo "module interface: $(echo "$defined" | wc -l) exports${declarations:+ (as declared in qxCtrlLte.h)}, $(echo "$undefined_qx" | wc -l) agent core imports, NEEDED: $(echo $needed)"
fi
exit $fail
