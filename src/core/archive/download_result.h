#pragma once
// What a cycle download tells the hand-over that called it. Only a cycle whose sections are on disk
// may be acknowledged to its machine; every other end decides whether the machine keeps offering
// the cycle, and whether anybody is asked anything.

enum Download_Result : int {
    Download_Stored = 0,          // the cycle's sections are in the archive
    Download_Failed = 1,          // not stored, and the machine cannot deliver it (or the archive
                                  // refused it and the operator has been told)
    Download_Link_Fault = 2,      // a read or a connection failed: the machine still holds the cycle
    Download_Out_Of_Step = 3,     // what was read disagrees with what the live poll showed, or the
                                  // line was out of step: nothing stored, nothing asked, nothing reset
    Download_Already_Stored = 4,  // identical to the cycle last stored from this machine under its
                                  // code: nothing written again, only the acknowledgement repeats
    Download_Nothing_Stored = 5,  // the machine's store was empty: nothing written, nothing printed
    Download_Given_Up = 6,        // the operator gave the cycle up in a question that named it:
                                  // nothing written, nothing printed
};
