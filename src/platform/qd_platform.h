#pragma once
// Installs the real XML reader (pugixml) and network share (libsmbclient) for the network-attached
// sterilizer import; the program calls it once at start-up.
void Install_QD_Platform();
