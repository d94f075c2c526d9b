#include "platform/platform_links.h"

#include "platform/link_silence.h"
#include "platform/link_socket.h"
#include "platform/modbus_master.h"
#include "platform/panel_service.h"
#include "platform/saia_driver.h"

void Reset_Platform_Links() {
    Reset_Saia_Driver();
    Reset_Panel_Service();
    Reset_Modbus_Master();
    Reset_Link_Socket();
    Reset_Link_Silences();
}
