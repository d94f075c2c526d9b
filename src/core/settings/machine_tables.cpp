/*
 * Defines the shared sterilizer and washer tables, their counts and the per-kind flags.
 * Reset_Machine_Tables returns every one of them to its empty or false state, as at start-up.
 */
#include "core/settings/machine_tables.h"

One_Based_Table<Sterilizer_Record, kMax_Machines> Sterilizers;
int16_t Sterilizer_Count = 0;
One_Based_Table<Washer_Record, kMax_Machines> Washers;
int16_t Washer_Count = 0;

bool Has_Sterilizers = false;
bool Has_PCD_Sterilizers = false;
bool Has_Hakko_Sterilizers = false;
bool Has_QD_Sterilizers = false;
bool Has_Unlinked_Sterilizers = false;
bool Has_Washers = false;

void Reset_Machine_Tables() {
    Sterilizers.Reset();
    Washers.Reset();
    Sterilizer_Count = 0;
    Washer_Count = 0;
    Has_Sterilizers = Has_PCD_Sterilizers = Has_Hakko_Sterilizers = false;
    Has_QD_Sterilizers = Has_Unlinked_Sterilizers = Has_Washers = false;
}
