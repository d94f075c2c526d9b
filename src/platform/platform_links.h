#pragma once
// Every link module as at program start: the stand-ins and libmodbus active, no port open, the
// panel service not started, no Modbus protocol object, the default socket folder and time-out.
void Reset_Platform_Links();
