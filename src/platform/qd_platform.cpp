#include "platform/qd_platform.h"

#include "core/archive/qd_sources.h"
#include "platform/network_share.h"
#include "platform/xml_document.h"

void Install_QD_Platform() {
    static Pugi_Xml_Reader reader;
    static Smb_Network_Share share;
    Set_Xml_Reader(&reader);
    Set_Network_Share(&share);
}
