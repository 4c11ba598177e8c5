/* The main of the README's agent example: checkInstall.sh appends it to the
 * README's apply() to make agent.c. It applies one single-PDN configuration and
 * prints the result and the stored layer-3 object. */
#include <stdio.h>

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
