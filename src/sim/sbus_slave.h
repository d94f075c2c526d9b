#pragma once
// The PCD stations of one simulated serial line as an S-Bus slave: takes the bytes the program
// puts on the line and gives the telegrams the stations send back, with the line's faults. A
// broken request, one for a station not on the line, or one the station does not know goes
// unanswered, as on a real line.

#include <QByteArray>
#include <vector>

#include "platform/sbus_telegram.h"
#include "sim/plant.h"

struct Sbus_Slave_Output {
    QByteArray Bytes;
    // Now, Late (after the caller's time-out), Near (shortly before) or Held (late, and back to back
    // with the line's next answer)
    Delivery How = Delivery::Now;
};

class Sbus_Slave {
public:
    Sbus_Slave(Sim_Plant& plant, int com_number) : plant_(plant), com_number_(com_number) {}
    std::vector<Sbus_Slave_Output> Take(QByteArrayView bytes);

private:
    Sim_Plant& plant_;
    int com_number_;
    Sbus_Deframer deframer_;
};
