#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

// Lays out a program directory that has run before, for a frame test: RAVLEN.INI with the settings
// version and the extra "Key=Value\r\n" lines, a RAVLEN.CFG at its defaults, and the exit flag of an
// orderly exit when exitFlag is set. No packet is asked for at start. False when a file failed.
bool PrepareFrameHome(const QString &home, const QByteArray &version = "1.42", bool exitFlag = true,
                      const QByteArray &extraIni = {});

// Delivers what the program has posted or queued so far, and what that posts in turn, a few rounds
// deep: enough for every chain of messages the windows send themselves.
void DeliverPendingEvents();

// For what a real timer brings: turns the event loop until done() holds; a condition that never comes true
// hangs the test, which the test runner reports, rather than failing it on a guess at how long the machine
// needs.
void ServeEventsUntil(const std::function<bool()> &done);
