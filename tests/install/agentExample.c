/* The README's agent example, built against an installed copy of the module. */
#include <json-c/json.h>
#include <stdio.h>
#include "qxCtrlLte.h"

int apply(const uint8_t *msg, size_t len, struct json_object *layer3)
{
    LteConf *pb = lte_conf__unpack(NULL, len, msg); /* decoding is the agent's */
    QXCTRL_LTE_CONF conf;
    QX_ERR_T ret = QXCtrl_LtePbToConf(pb, &conf); /* -22 or -79 on bad input */
    lte_conf__free_unpacked(pb, NULL);
    if (ret < 0)
        return ret;
    ret = QXCtrl_LteConfToJson(&conf, layer3); /* the stored form */
    if (ret < 0)
        return ret;
    return QXCtrl_LteEnableIpv4("Eth-channel1/0/0:0", &conf);
}

int main(void)
{
    SinglePdnParam single = SINGLE_PDN_PARAM__INIT;
    LteConf msg = LTE_CONF__INIT;
    uint8_t buf[64];
    struct json_object *layer3 = json_object_new_object();
    single.enable = 1;
    single.apn = "cmnet";
    msg.singlepdn = &single;
    size_t len = lte_conf__pack(&msg, buf);
    int ret = apply(buf, len, layer3);
    printf("apply: %d, %s\n", ret, json_object_to_json_string(layer3));
    json_object_put(layer3);
    return ret < 0;
}
