#pragma once

// What a clean stop of the player writes: the proof-of-play rows still open, the third-party-app and
// interruption rows still open and this run's on/off period end at the stop moment, so that the next
// start has no outage to reconstruct. Nothing is written before this run's start-up has closed what
// an earlier run left open.
namespace lumora::CleanStopRecords {

// This run's on/off period is open and an earlier run's rows are closed. Any thread.
void Arm();
// Queues the closing at the server-corrected now behind the proof-of-play rows already queued.
void Write();

}  // namespace lumora::CleanStopRecords
