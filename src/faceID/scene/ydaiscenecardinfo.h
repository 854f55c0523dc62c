#pragma once
// What one card of the AI scene boards shows: an attendance record, a face
// snapshot or a human or vehicle snapshot. The caller fills and owns it; the
// card copies what it shows.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTime>

struct ydAISceneCardInfo {
    QString name;        // attendance: the person
    QString groupText;   // attendance: after the group caption; face: the face group's name
    QTime checkInTime;   // attendance
    QTime checkOutTime;  // attendance; equal to checkInTime when there is no separate check-out
    QByteArray firstPicture;   // attendance and object: the snapshot; face: the left picture
    QByteArray secondPicture;  // face: the right picture
    QString gender;
    QString age;
    QString mask;
    QString glasses;
    QDateTime time;      // face and object: when the snapshot was taken
    QString channelName; // face and object
};
