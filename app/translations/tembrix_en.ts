<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>tembrix::CVoiceConverterDlg</name>
    <message>
        <source>変換</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>SCC音色をコピーして下さい</source>
        <translation>Copy the SCC voices</translation>
    </message>
    <message>
        <source>オフセット</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>周波数 1/2 を含める</source>
        <translation>Also 1/2 frequency</translation>
    </message>
</context>
</TS>
