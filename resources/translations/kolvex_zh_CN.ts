<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Our own Chinese for Qt's built-in texts where the notebook's wording differs from Qt's
     catalogue, or where Qt's catalogue has none. Installed after Qt's, so it is searched first. -->
<TS version="2.1" language="zh_CN">
<context>
    <name>QWidgetTextControl</name>
    <message><source>&amp;Undo</source><translation>撤消</translation></message>
    <message><source>&amp;Redo</source><translation>重做</translation></message>
    <message><source>Cu&amp;t</source><translation>剪切</translation></message>
    <message><source>&amp;Copy</source><translation>拷贝</translation></message>
    <message><source>&amp;Paste</source><translation>粘贴</translation></message>
    <message><source>Delete</source><translation>删除</translation></message>
    <message><source>Select All</source><translation>全选</translation></message>
</context>
<context>
    <name>QLineEdit</name>
    <message><source>Cu&amp;t</source><translation>剪切(&amp;T)</translation></message>
    <message><source>&amp;Copy</source><translation>复制(&amp;C)</translation></message>
    <message><source>&amp;Paste</source><translation>粘贴(&amp;P)</translation></message>
    <message><source>Delete</source><translation>删除(&amp;D)</translation></message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message><source>Drive</source><translation>驱动器</translation></message>
    <message><source>Folder</source><comment>All other platforms</comment><translation>文件夹</translation></message>
    <message><source>Shortcut</source><comment>All other platforms</comment><translation>快捷方式</translation></message>
    <message><source>Unknown</source><translation>未知</translation></message>
</context>
</TS>
