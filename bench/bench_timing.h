#pragma once
// What every benchmark measures with: the wall time of one run of a job.
#include <QElapsedTimer>

#include <functional>

inline double Seconds(const std::function<void()> &job) {
    QElapsedTimer timer;
    timer.start();
    job();
    return double(timer.nsecsElapsed()) / 1e9;
}
