#ifndef RUNMODES_H
#define RUNMODES_H

#include <QString>

class QWidget;

// The first "NORVELLE_demo_ver_<n>.png" in the current folder that no file
// or folder bears yet, n counting from 1.
QString nextSnapshotFileName();

// Saves one picture of the window; 0 when it reached the disk whole, 1 when
// not, and then nothing stands under the snapshot's name.
int runSnapshot(QWidget *window);

// Grabs the animated background twice, 1200 ms apart, inside the event loop.
// 0 when the two grabs differ, 3 when equal, 2 when there is no background.
int runAnimationCheck(QWidget *window);

#endif // RUNMODES_H
