<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CAnserDlg</name>
    <message>
        <source>帮助:
        1.&quot;单选题&quot;设置选项后, 软件会自动将内容同步到右边表格
        2.&quot;多选题&quot;设置选项后, 通过按下&quot;-&gt;&quot;按钮来同步
        3.也可以&quot;双击&quot;相应区域来直接编辑右边的表格内容, 其中答案栏下的&quot;none&quot;菜单表示清除当前项答案内容, 双击题号可以同步设置左边的题号</source>
        <translation>Help:
        1.&quot;Single&quot;: each checked option goes straight into the table on the right
        2.&quot;Multiple&quot;: check the options, then press &quot;-&gt;&quot; to copy them
        3.&quot;Double-click&quot; a cell to edit the table directly; &quot;none&quot; under Answer clears the answer, and a question number sets the one on the left</translation>
    </message>
    <message>
        <source>答案设置</source>
        <translation>Answer Settings</translation>
    </message>
    <message>
        <source>1.题号:</source>
        <translation>1.No.:</translation>
    </message>
    <message>
        <source>完成设置</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>4.选项:</source>
        <translation>4.Options:</translation>
    </message>
    <message>
        <source>2.题型:</source>
        <translation>2.Type:</translation>
    </message>
    <message>
        <source>全对:</source>
        <translation>Full:</translation>
    </message>
    <message>
        <source>3.分值:</source>
        <translation>3.Points:</translation>
    </message>
    <message>
        <source>漏选:</source>
        <translation>Part:</translation>
    </message>
    <message>
        <source>单选题</source>
        <translation>Single</translation>
    </message>
    <message>
        <source>多选题</source>
        <translation>Multiple</translation>
    </message>
    <message>
        <source>题号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>答案</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source>全对得分</source>
        <translation>Full pts</translation>
    </message>
    <message>
        <source>漏选得分</source>
        <translation>Partial pts</translation>
    </message>
    <message>
        <source>错选得分</source>
        <translation>Wrong pts</translation>
    </message>
</context>
</TS>
