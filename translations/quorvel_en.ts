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
<context>
    <name>CVarkoDlg</name>
    <message>
        <source>图像文件</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Quorvel(摄像头版)</source>
        <translation>Quorvel (Camera)</translation>
    </message>
    <message>
        <source>软件更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>1.摄像头预览:</source>
        <translation>1.Camera:</translation>
    </message>
    <message>
        <source>2.模板设置</source>
        <translation>2.Sheet</translation>
    </message>
    <message>
        <source>3.答案设置</source>
        <translation>3.Key</translation>
    </message>
    <message>
        <source>6.识别结果:</source>
        <translation>6.Score:</translation>
    </message>
    <message>
        <source>5.识别效果图</source>
        <translation>5.Result</translation>
    </message>
    <message>
        <source>模板加载失败1!</source>
        <translation>The template picture could not be loaded.</translation>
    </message>
    <message>
        <source>模板加载失败2!</source>
        <translation>The template file next to the picture (the .dat file) could not be read.</translation>
    </message>
    <message>
        <source>请先设置&quot;模板&quot;后,再进行此操作!</source>
        <translation>Please load a template first (&quot;2.Sheet&quot;).</translation>
    </message>
    <message>
        <source>答案未设置</source>
        <translation>The answer key was not changed.</translation>
    </message>
</context>
<context>
    <name>ReadingSession</name>
    <message>
        <source>请先设置&quot;模板&quot;与&quot;答案&quot;后，在进行此操作！</source>
        <translation>Please load a template (&quot;2.Sheet&quot;) and enter the answer key (&quot;3.Key&quot;) first.</translation>
    </message>
    <message>
        <source>未检测到摄像头!</source>
        <translation>No camera was found.</translation>
    </message>
    <message>
        <source>当前摄像头已经打开!</source>
        <translation>This camera is already in use by another program.</translation>
    </message>
    <message>
        <source>打开摄像头失败!</source>
        <translation>The camera could not be opened.</translation>
    </message>
    <message>
        <source>摄像头连接存在异常!</source>
        <translation>A camera was plugged in or unplugged: reading has stopped.</translation>
    </message>
    <message>
        <source>4.开始读卡</source>
        <translation>4.Start</translation>
    </message>
    <message>
        <source>4.停止读卡</source>
        <translation>4.Stop</translation>
    </message>
</context>
</TS>
