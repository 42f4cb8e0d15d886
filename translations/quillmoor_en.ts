<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Quillmoor</name>
    <message numerus="yes">
        <source>%lld changes haven&apos;t reached Quillmoor yet. Signing out now discards them.</source>
        <translation>
            <numerusform>%lld change hasn&apos;t reached Quillmoor yet. Signing out now discards it.</numerusform>
            <numerusform>%lld changes haven&apos;t reached Quillmoor yet. Signing out now discards them.</numerusform>
        </translation>
    </message>
    <message>
        <source>%lld h %lld</source>
        <comment>A short duration in hours and minutes; English writes the minutes on two digits (7 h 05).</comment>
        <translation>%lld h %02lld</translation>
    </message>
    <message numerus="yes">
        <source>%lld hours</source>
        <comment>A duration read by screen readers.</comment>
        <translation>
            <numerusform>%lld hour</numerusform>
            <numerusform>%lld hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%lld minutes</source>
        <comment>A duration read by screen readers.</comment>
        <translation>
            <numerusform>%lld minute</numerusform>
            <numerusform>%lld minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Your timer has been running for %lld hours.</source>
        <comment>The forgotten-timer notification&apos;s text (9 hours).</comment>
        <translation>
            <numerusform>Your timer has been running for %lld hour.</numerusform>
            <numerusform>Your timer has been running for %lld hours.</numerusform>
        </translation>
    </message>
    <message>
        <source>date.short</source>
        <comment>A short date: abbreviated weekday, day of the month, abbreviated month (Thu 19 Nov).</comment>
        <translation>%@ %lld %@</translation>
    </message>
</context>
</TS>
