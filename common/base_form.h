// What the two programs' windows share: the contest database connection and
// its light, the access slot, the idle close of the connection, the UTC
// clock, the archiver's poll, the window's first activation and close, and
// the way the program ends.
// Works with: contest::FormModel (the controls), the database access of
// contest_db.h, the platform seam, and a shell that sets Terminate and
// reports the window's activation, place and close through Form1.
#pragma once

#include <functional>
#include <string>

#include "contest_db.h"
#include "db_slot.h"
#include "platform.h"
#include "submission_archive.h"
#include "view_model.h"

namespace contest {

class BaseForm : public FormModel {
public:
    struct Timings {
        int clockMs;         // Timer1: the clock and the archiver's poll
        int idleCloseMs;     // Timer2: a tick of the idle close, started by each use
        bool slotFromStart;  // Timer3 (the access slot) runs from the start
    };

    BaseForm(Platform& platform, SlotOwner slotOwner, Timings timings);

    // The program's start-up, at the window's first activation, and its
    // shutdown when the window closes.
    virtual void FormActivate() = 0;
    virtual void FormClose() = 0;

    // The shell's report of the first activation: the start-up, then the
    // window's place taken as its first resize, so that a program keeping
    // its place from resizes records where the start-up put it.
    void Activate();

    // Ends the program: after a closing message (caption, text) when the
    // caption is not empty, with the given exit status. Set by the shell.
    std::function<void(const std::string& caption, const std::string& text, int status)> Terminate;

    DbAccess Access() { return {ZConn, platform_, DbSlotOpen}; }

    virtual void Timer1Timer() = 0;  // each program's clock tick
    void Timer2Timer();              // the fifth idle tick closes the connection
    void Timer3Timer();              // whether the access slot is this program's

    contest::ContestConnection ZConn;
    bool DbSlotOpen = true;
    int IdleTicks = 0;

    Window Form1{*this, "Form1"};   // the window itself
    Light Shape3{*this, "Shape3"};  // database open
    Box Edit38{*this, "Edit38"};    // UTC clock
    Timer Timer1;
    Timer Timer2;
    Timer Timer3;

protected:
    // Runs once the idle close has closed the connection.
    virtual void IdleClosed() {}
    void ShowUtcClock();
    // Reports the outcome of an archiver run once it has ended.
    void PollArchiver();
    // Ends the program through Terminate; the window's close that follows
    // does not run FormClose.
    void terminate(const std::string& caption, const std::string& text, int status);

    Platform& platform_;
    ArchiveRunner archiver_;

private:
    void windowClosing();

    SlotOwner slotOwner_;
    bool closed_ = false;
};

}  // namespace contest
