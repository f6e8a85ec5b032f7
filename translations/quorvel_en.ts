<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>BookMessage</name>
    <message>
        <source>打开成绩册</source>
        <translation>opening it</translation>
    </message>
    <message>
        <source>检查成绩册</source>
        <translation>checking it</translation>
    </message>
    <message>
        <source>把成绩册复制到 %1</source>
        <translation>copying it to %1</translation>
    </message>
    <message>
        <source>保存卷子</source>
        <translation>saving the sheet</translation>
    </message>
    <message>
        <source>保存待确认的卷子</source>
        <translation>keeping the sheet for a look</translation>
    </message>
    <message>
        <source>删除第 %1 号记录</source>
        <translation>removing sheet %1</translation>
    </message>
    <message>
        <source>读取卷子的记录</source>
        <translation>reading the sheets</translation>
    </message>
    <message>
        <source>读取第 %1 号记录</source>
        <translation>reading sheet %1</translation>
    </message>
    <message>
        <source>保存改正</source>
        <translation>saving the correction</translation>
    </message>
    <message>
        <source>重新评分</source>
        <translation>re-grading the exam</translation>
    </message>
    <message>
        <source>读取考试的答案</source>
        <translation>reading the exam&apos;s keys</translation>
    </message>
    <message>
        <source>导入名单</source>
        <translation>importing the roster</translation>
    </message>
    <message>
        <source>读取名单</source>
        <translation>reading the roster</translation>
    </message>
    <message>
        <source>读取待确认的卷子</source>
        <translation>reading the sheets waiting for a look</translation>
    </message>
    <message>
        <source>修改待确认的卷子</source>
        <translation>changing the waiting sheet</translation>
    </message>
    <message>
        <source>删除待确认的卷子</source>
        <translation>dropping the waiting sheet</translation>
    </message>
    <message>
        <source>查找学生的记录</source>
        <translation>looking up the student&apos;s record</translation>
    </message>
    <message>
        <source>打开考试“%1”</source>
        <translation>opening the exam &apos;%1&apos;</translation>
    </message>
    <message>
        <source>把考试改名为“%1”</source>
        <translation>renaming the exam to &apos;%1&apos;</translation>
    </message>
    <message>
        <source>查找考试“%1”</source>
        <translation>looking up the exam &apos;%1&apos;</translation>
    </message>
    <message>
        <source>列出考试</source>
        <translation>listing the exams</translation>
    </message>
    <message>
        <source>保存答案</source>
        <translation>saving the answer key</translation>
    </message>
    <message>
        <source>读取答案</source>
        <translation>reading the answer key</translation>
    </message>
    <message>
        <source>原因不明</source>
        <translation>unknown cause</translation>
    </message>
    <message>
        <source>文件或文件夹不存在</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>磁盘是只读的</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>磁盘没有空间了</source>
        <translation>no room left on the disk</translation>
    </message>
    <message>
        <source>磁盘读写出错</source>
        <translation>a read or write of the disk failed</translation>
    </message>
    <message>
        <source>路径里有一项不是文件夹</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>系统错误 %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>%1：%2时磁盘没有空间了（或者超过了文件大小的上限），什么也没有存下。请腾出一些空间，再做一次。</source>
        <translation>%1: no room left on the disk (or over the file size limit) while %2; nothing of it was saved. Free some space, then do it again.</translation>
    </message>
    <message>
        <source>%1：%2时成绩册不能写入（文件的权限，或者只读的磁盘），什么也没有存下。请让文件和它的文件夹可以写入，或者换一个成绩册。</source>
        <translation>%1: the book is read-only (file permissions or a read-only disk) while %2; nothing of it was saved. Make the file and its folder writable, or use another book.</translation>
    </message>
    <message>
        <source>%1：%2时另一个程序占用成绩册超过了 %3 秒，什么也没有存下。请等它用完再试一次。</source>
        <translation>%1: another program kept the book busy for more than %3 s while %2; nothing of it was saved. Try again when it has finished.</translation>
    </message>
    <message>
        <source>%1：%2时发现成绩册已经损坏。文件原样保留着：请留一份副本，把成绩记到新的成绩册里。</source>
        <translation>%1: the results book was found damaged while %2. It was left exactly as it is: keep a copy, and grade into a new book.</translation>
    </message>
    <message>
        <source>%1：这个文件不是成绩册（%2时发现）。文件原样保留着：请换一个成绩册。</source>
        <translation>%1: this file is not a results book (found while %2). It was left exactly as it is: use another book.</translation>
    </message>
    <message>
        <source>%1：%2时打不开成绩册（%3）。请检查它的名字，以及它的文件夹是否存在、能否读取。</source>
        <translation>%1: cannot open the book while %2 (%3). Check the name and that its folder exists and can be read.</translation>
    </message>
    <message>
        <source>%1：%2时磁盘出错（%3），什么也没有存下。</source>
        <translation>%1: the disk failed while %2 (%3); nothing of it was saved.</translation>
    </message>
    <message>
        <source>%1：%2时内存不够，什么也没有存下。</source>
        <translation>%1: out of memory while %2; nothing of it was saved.</translation>
    </message>
    <message>
        <source>%1：这个成绩册是更新版本的程序写的（成绩册版本 %2），这个版本只能读到版本 %3 的成绩册。请用写它的版本或者更新的版本打开它。成绩册原样保留着。</source>
        <translation>%1: this results book was written by a newer version of the program (book version %2); this version reads books up to version %3. Open it with the version that wrote it, or a later one. The book was left exactly as it is.</translation>
    </message>
    <message>
        <source>%1：这个成绩册是早先的版本写的，要先升级，而升级需要写入它。请让它可以写入一次，或者用一份可以写入的副本。</source>
        <translation>%1: this book was made by an earlier version and must be upgraded, which needs write access. Make it writable once, or work on a writable copy.</translation>
    </message>
    <message>
        <source>没有指定成绩册（也没有主文件夹来放默认的成绩册）</source>
        <translation>no results book named (and no home folder to put the default one in)</translation>
    </message>
    <message>
        <source>%1：这里没有成绩册；第一张卷子评分时才会建立它（请检查成绩册的名字）</source>
        <translation>%1: there is no results book here; it is made when the first sheet is graded into it (check the name of the book)</translation>
    </message>
    <message>
        <source>%1：这是一个文件夹；请指定成绩册的文件</source>
        <translation>%1: this is a folder; name the book&apos;s file</translation>
    </message>
    <message>
        <source>%1：没有文件夹 %2；请检查成绩册的名字（新的成绩册只会建在已有的文件夹里）</source>
        <translation>%1: there is no folder %2; check the name of the book (a new book is made only in a folder that exists)</translation>
    </message>
    <message>
        <source>%1：不能建立放成绩册的文件夹（%2）</source>
        <translation>%1: cannot make the folder for the results book (%2)</translation>
    </message>
    <message>
        <source>%1：%2时出错：%3</source>
        <translation>%1: %2 failed: %3</translation>
    </message>
    <message>
        <source>%1：没有第 %2 号记录（可能已在别处删除）</source>
        <translation>%1: no sheet %2 (it may have been removed elsewhere)</translation>
    </message>
    <message>
        <source>%1：第 %2 号记录已被第 %3 号记录取代，请先删除那一条。什么也没有删除。</source>
        <translation>%1: sheet %2 was replaced by sheet %3; remove that one first. Nothing was removed.</translation>
    </message>
    <message>
        <source>%1：待确认的第 %2 号卷子已经不在了（已在别处记下或删除）</source>
        <translation>%1: the waiting sheet %2 is no longer there (recorded or dropped elsewhere)</translation>
    </message>
    <message>
        <source>%1：这次考试还没有答案，不能重新评分</source>
        <translation>%1: the exam has no answer key to re-grade with</translation>
    </message>
    <message>
        <source>%1：第 %2 号记录有 %3 道题，而新的答案有 %4 道；什么也没有重新评分</source>
        <translation>%1: sheet %2 has %3 questions and the new key %4; nothing was re-graded</translation>
    </message>
    <message>
        <source>%1：考试“%2”是用另一份内容的模板 %3 评分的；请给这些卷子另起一个考试名，或者用那份模板评分</source>
        <translation>%1: the exam &apos;%2&apos; was graded with the template %3 of another content; give these sheets another exam name, or grade with that template</translation>
    </message>
    <message>
        <source>%1：这次考试还没有答案</source>
        <translation>%1: the exam has no answer key yet</translation>
    </message>
    <message>
        <source>%1：这次考试还没有卷型 %2 的答案</source>
        <translation>%1: the exam has no answer key of form %2 yet</translation>
    </message>
</context>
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
        <source>卷型:</source>
        <translation>Form:</translation>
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
    <message>
        <source>答案文件</source>
        <translation>Answer keys</translation>
    </message>
    <message>
        <source>所有文件</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>载入答案</source>
        <translation>Load key</translation>
    </message>
    <message>
        <source>保存答案</source>
        <translation>Save key</translation>
    </message>
    <message>
        <source>答案文件读取失败：%1</source>
        <translation>The answer key file could not be read: %1</translation>
    </message>
    <message>
        <source>答案文件保存失败：%1</source>
        <translation>The answer key file could not be saved: %1</translation>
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
    <message>
        <source>5.成绩记录</source>
        <translation>5.Records</translation>
    </message>
    <message>
        <source>记录成绩</source>
        <translation>Record scores</translation>
    </message>
    <message>
        <source>这张卷子没有记录，请把它再放一次，或在成绩记录中补上。</source>
        <translation>This sheet was not recorded: show it again, or add it in the results window.</translation>
    </message>
    <message>
        <source>已载入考试“%1”上次使用的答案，可在“3.答案设置”中修改</source>
        <translation>Loaded the answer key last used for exam “%1”; change it with “3.Key”</translation>
    </message>
    <message>
        <source>答案已设置，但 %1 题中有 %2 题没有答案（第 %3 题），这些题不得分。</source>
        <translation>The answer key is set, but %2 of %1 questions have no answer (question %3): they earn no points.</translation>
    </message>
    <message>
        <source>原来的答案仍然有效（%1 题中有 %2 题有答案）。</source>
        <translation>The previous key stays in force (%2 of %1 questions have an answer).</translation>
    </message>
    <message>
        <source>读卡继续，但成绩不会被记录。</source>
        <translation>Reading goes on, but no score is recorded.</translation>
    </message>
    <message>
        <source>成绩记录已关闭：没有载入模板图片</source>
        <translation>Recording is off: no template picture is loaded</translation>
    </message>
    <message>
        <source>这张卷子放反了：请转过来</source>
        <translation>This sheet is upside down: turn it round</translation>
    </message>
    <message>
        <source>学号 %1</source>
        <translation>No. %1</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>回放：%1</source>
        <translation>Replay: %1</translation>
    </message>
</context>
<context>
    <name>FileDialogs</name>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
</context>
<context>
    <name>KeyFileText</name>
    <message>
        <source>全对分</source>
        <translation>full</translation>
    </message>
    <message>
        <source>部分分</source>
        <translation>partial</translation>
    </message>
    <message>
        <source>错误分</source>
        <translation>wrong</translation>
    </message>
    <message>
        <source>打不开答案文件：文件不存在</source>
        <translation>cannot open the answer key: the file does not exist</translation>
    </message>
    <message>
        <source>打不开答案文件：没有读取它的权限</source>
        <translation>cannot open the answer key: no permission to read it</translation>
    </message>
    <message>
        <source>打不开答案文件</source>
        <translation>cannot open the answer key</translation>
    </message>
    <message>
        <source>读不出答案文件</source>
        <translation>cannot read the answer key</translation>
    </message>
    <message>
        <source>“%1”不是答案：请用字母 A 到 %2，或用 %3 表示没有答案</source>
        <translation>&apos;%1&apos; is not an answer: use the letters A to %2, or %3 for none</translation>
    </message>
    <message>
        <source>“%1”里的字母 %2 出现了两次</source>
        <translation>the letter %2 is given twice in &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1“%2”不是数字，请写成 2、1.5 或 0.0 这样</source>
        <translation>the %1 points &apos;%2&apos; are not a number such as 2, 1.5 or 0.0</translation>
    </message>
    <message>
        <source>%1“%2”是负数；请用 0 或更大的数</source>
        <translation>the %1 points &apos;%2&apos; are negative; use 0 or more</translation>
    </message>
    <message>
        <source>应有答案字母和三个分数（全对、部分、错误），如“AC 2.0 1.0 0.0”，却有 %1 项</source>
        <translation>expected the answer letters and three points (full, partial, wrong), as in &quot;AC 2.0 1.0 0.0&quot;, but found %1 item(s)</translation>
    </message>
    <message>
        <source>答案文件有 %1 行答案，而模板有 %2 道题；请按模板的顺序每题写一行</source>
        <translation>the answer key has %1 answer line(s) but the template has %2 question(s); give one line per question, in template order</translation>
    </message>
    <message>
        <source>%1 第 %2 行：%3</source>
        <translation>%1, line %2: %3</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>卷型写法有误：%1</source>
        <translation>the forms are not written right: %1</translation>
    </message>
    <message>
        <source>卷型的标题要写成“[form B]”，字母是 A 到 %1 中的一个</source>
        <translation>a form header is written as &quot;[form B]&quot;, with one of the letters A to %1</translation>
    </message>
    <message>
        <source>卷型 A 出现了两次：第一个标题之前的行就是卷型 A</source>
        <translation>form A is given twice: the lines before the first header are form A</translation>
    </message>
    <message>
        <source>卷型 A 要写在最前面，在其他卷型之前</source>
        <translation>form A comes first, before the other forms</translation>
    </message>
    <message>
        <source>卷型 %1 出现了两次</source>
        <translation>form %1 is given twice</translation>
    </message>
    <message>
        <source>其他卷型都按卷型 A 的顺序给出；map 或 options 行要写在另一个卷型的标题下面，如“[form B]”</source>
        <translation>form A is the order the other forms are given in; a map or options line belongs under the header of another form, such as &quot;[form B]&quot;</translation>
    </message>
    <message>
        <source>map 里的“%1”不是题号（1、2……）</source>
        <translation>&apos;%1&apos; in the map is not a question number (1, 2, ...)</translation>
    </message>
    <message>
        <source>options 行要写成“options 题号 字母”，如“options 3 BADC”</source>
        <translation>an options line is &quot;options QUESTION LETTERS&quot;, as in &quot;options 3 BADC&quot;</translation>
    </message>
    <message>
        <source>“%1”不是题号（1、2……）</source>
        <translation>&apos;%1&apos; is not a question number (1, 2, ...)</translation>
    </message>
    <message>
        <source>选项“%1”不是 A 到 %2 每个字母各一次（按这个卷型印出卷型 A 的选项的顺序）</source>
        <translation>the options &apos;%1&apos; are not the letters A to %2 each once, in the order this form prints form A&apos;s options</translation>
    </message>
    <message>
        <source>第 %1 题的选项在第 %2 行已经给过了</source>
        <translation>question %1 already has its options given on line %2</translation>
    </message>
    <message>
        <source>卷型 A 没有答案行；其他卷型都是相对卷型 A 给出的</source>
        <translation>form A has no key lines; the other forms are given relative to it</translation>
    </message>
    <message>
        <source>卷型 %1 有 %2 行答案，而卷型 A 有 %3 行；每个卷型的题数一样</source>
        <translation>form %1 has %2 key line(s) but form A has %3; every form has as many questions</translation>
    </message>
    <message>
        <source>卷型 %1 的 map 列了 %2 道题，而卷型 A 有 %3 道</source>
        <translation>the map of form %1 names %2 question(s) but form A has %3</translation>
    </message>
    <message>
        <source>卷型 %1 的 map 列了第 %2 题，而卷型 A 只有 %3 道题</source>
        <translation>the map of form %1 names question %2 but form A has %3</translation>
    </message>
    <message>
        <source>卷型 %1 的 map 把第 %2 题列了两次；卷型 A 的每道题只列一次</source>
        <translation>the map of form %1 names question %2 twice; it lists each question of form A once</translation>
    </message>
    <message>
        <source>第 %1 题不是卷型 %2 的 %3 道题之一</source>
        <translation>question %1 is not one of the %3 questions of form %2</translation>
    </message>
</context>
<context>
    <name>PageText</name>
    <message>
        <source>成绩报告：%1</source>
        <translation>Results: %1</translation>
    </message>
    <message>
        <source>模板 %1   ·   答案记录于 %2   ·   打印于 %3</source>
        <translation>Template %1   ·   key recorded %2   ·   printed %3</translation>
    </message>
    <message>
        <source>%1 份答卷是按先前的答案评分的：重新评分后才按这份答案计分。</source>
        <translation>%1 sheet(s) were graded with an earlier key; re-grade to count them with this one.</translation>
    </message>
    <message>
        <source>成绩分布：每个分数的答卷数</source>
        <translation>Scores: sheets per score</translation>
    </message>
    <message>
        <source>分数</source>
        <translation>Score</translation>
    </message>
    <message>
        <source>题目分析</source>
        <translation>Item analysis</translation>
    </message>
    <message>
        <source>学生</source>
        <translation>Students</translation>
    </message>
    <message>
        <source>题</source>
        <translation>Q</translation>
    </message>
    <message>
        <source>答案</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>答对</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>未答</source>
        <translation>None</translation>
    </message>
    <message>
        <source>区分度</source>
        <translation>Discrim.</translation>
    </message>
    <message>
        <source>点二列</source>
        <translation>Pt-biserial</translation>
    </message>
    <message>
        <source>需检查</source>
        <translation>weak</translation>
    </message>
    <message>
        <source>答对：答案与标准答案完全相同的答卷比例。A–D、未答：选各选项或什么也没选的比例。区分度：分数最高 27% 的答对比例减去最低 27% 的。点二列：答对与分数的相关。需检查：两者之一低于 %1，请检查题目和答案。</source>
        <translation>Right: share of sheets marked exactly as the key. A–D, None: share marking each option, or nothing. Discrim.: share right in the top 27 % of scores minus the bottom 27 %. Pt-biserial: correlation of right with the score. Weak: either below %1; check the question and its key.</translation>
    </message>
    <message>
        <source>只有 %1 份计分的答卷：区分度和点二列要有 %2 份以上才可靠，所以不列出，也不标出需检查的题。</source>
        <translation>Only %1 counted sheets: discrimination and point-biserial need %2 or more to be reliable, so they are not shown and no question is marked weak.</translation>
    </message>
    <message>
        <source>学号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>班级</source>
        <translation>Class</translation>
    </message>
    <message>
        <source>（无学号）</source>
        <translation>(no number)</translation>
    </message>
    <message>
        <source>第 %1 页，共 %2 页</source>
        <translation>page %1 of %2</translation>
    </message>
    <message>
        <source>成绩条   ·   打印于 %1</source>
        <translation>Result slip   ·   printed %1</translation>
    </message>
    <message>
        <source>（无姓名）</source>
        <translation>(no name)</translation>
    </message>
    <message>
        <source>学号 %1</source>
        <translation>Number %1</translation>
    </message>
    <message>
        <source>班级 %1</source>
        <translation>Class %1</translation>
    </message>
    <message>
        <source>卷型 %1</source>
        <translation>Form %1</translation>
    </message>
    <message>
        <source>这张答卷是按先前的答案评分的：得分是那份答案的。</source>
        <translation>Graded with an earlier key: its points are those of that key.</translation>
    </message>
    <message>
        <source>作答</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source>得分</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>第 %1 张，共 %2 张</source>
        <translation>slip %1 of %2</translation>
    </message>
    <message>
        <source>成绩条：%1</source>
        <translation>Result slips: %1</translation>
    </message>
    <message>
        <source>答案：%1</source>
        <translation>Answer key: %1</translation>
    </message>
    <message>
        <source>%1 题，共 %2 分   ·   答案记录于 %3   ·   打印于 %4</source>
        <translation>%1 questions, %2 points   ·   key recorded %3   ·   printed %4</translation>
    </message>
    <message>
        <source>全对</source>
        <translation>Full</translation>
    </message>
    <message>
        <source>部分</source>
        <translation>Part</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Wrong</translation>
    </message>
    <message>
        <source>答案第 %1 页，共 %2 页</source>
        <translation>key page %1 of %2</translation>
    </message>
    <message>
        <source>份数</source>
        <translation>Sheets</translation>
    </message>
    <message>
        <source>平均分</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>中位数</source>
        <translation>Median</translation>
    </message>
    <message>
        <source>标准差</source>
        <translation>Std. deviation</translation>
    </message>
    <message>
        <source>最高分</source>
        <translation>Highest</translation>
    </message>
    <message>
        <source>最低分</source>
        <translation>Lowest</translation>
    </message>
    <message>
        <source>成绩</source>
        <translation>Scores</translation>
    </message>
    <message>
        <source>考试</source>
        <translation>Exam</translation>
    </message>
    <message>
        <source>选项数</source>
        <translation>options</translation>
    </message>
    <message>
        <source>答案记录于</source>
        <translation>recorded</translation>
    </message>
    <message>
        <source>卷型</source>
        <translation>Form</translation>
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
    <message>
        <source>读卡已停止：“%1”不再送来画面</source>
        <translation>Reading stopped: “%1” sends no more pictures</translation>
    </message>
    <message>
        <source>读卡已停止：“%1”送来的画面大小变了</source>
        <translation>Reading stopped: the pictures of “%1” changed size</translation>
    </message>
</context>
<context>
    <name>ScoreKeeper</name>
    <message>
        <source>成绩记录已关闭：%1</source>
        <translation>Recording is off: %1</translation>
    </message>
    <message>
        <source>记录成绩到 %1</source>
        <translation>Recording into %1</translation>
    </message>
    <message>
        <source>记录成绩到 %1（新建的成绩册）</source>
        <translation>Recording into %1 (a new results book)</translation>
    </message>
    <message>
        <source>这张卷子在待确认列表里，请在成绩记录中确认</source>
        <translation>This sheet waits for a look: confirm it in the results</translation>
    </message>
    <message>
        <source>已记录：%1 分</source>
        <translation>Recorded: %1 points</translation>
    </message>
    <message>
        <source>这张卷子已经记录过</source>
        <translation>This sheet is already recorded</translation>
    </message>
    <message>
        <source>没有记下这张卷子：%1</source>
        <translation>The sheet was not recorded: %1</translation>
    </message>
    <message>
        <source>这张卷子待确认</source>
        <translation>This sheet needs a look</translation>
    </message>
    <message>
        <source>待确认的卷子没有存进成绩册：%1</source>
        <translation>The sheet that needs a look was not kept in the results book: %1</translation>
    </message>
    <message>
        <source>这张卷子待确认：%1</source>
        <translation>This sheet needs a look: %1</translation>
    </message>
    <message>
        <source>没有放成绩册的文件夹（XDG_DATA_HOME 和 HOME 都没有设定）</source>
        <translation>no folder for the results book (neither XDG_DATA_HOME nor HOME is set)</translation>
    </message>
</context>
<context>
    <name>WriteFailure</name>
    <message>
        <source>%1 是指向一个不存在的文件的链接；请给一个文件名</source>
        <translation>%1 is a link to a file that does not exist; name a file</translation>
    </message>
    <message>
        <source>%1 是一个文件夹；请给一个文件名</source>
        <translation>%1 is a folder; name a file</translation>
    </message>
    <message>
        <source>%1 不是普通文件（是设备、管道或套接字），没有动它；请给一个文件名</source>
        <translation>%1 is not a regular file (a device, a pipe or a socket) and was left as it is; name a file</translation>
    </message>
    <message>
        <source>文件夹 %1 不存在</source>
        <translation>the folder %1 does not exist</translation>
    </message>
    <message>
        <source>%1 写不进去（没有写入权限，或磁盘已满），什么也没有写</source>
        <translation>%1 cannot be written (no permission to write there, or the disk is full); nothing was written</translation>
    </message>
</context>
<context>
    <name>quorvel::ui::AnalysisTab</name>
    <message>
        <source>导出 CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>导出 Excel…</source>
        <translation>Export Excel…</translation>
    </message>
    <message>
        <source>导出 PDF 报告…</source>
        <translation>Export PDF report…</translation>
    </message>
    <message>
        <source>导出成绩条…</source>
        <translation>Export result slips…</translation>
    </message>
    <message>
        <source>每个学生一页：得分、每题的作答、答案和得分，以及答卷图片</source>
        <translation>A page per student: the score, per question the answer, the key and the points, and the sheet&apos;s picture</translation>
    </message>
    <message>
        <source>导出答案…</source>
        <translation>Export answer key…</translation>
    </message>
    <message>
        <source>答案和每题分值，一页打印</source>
        <translation>The key and each question&apos;s points, as a page to print</translation>
    </message>
    <message>
        <source>读不出成绩册：%1</source>
        <translation>Cannot read the results book: %1</translation>
    </message>
    <message>
        <source>人数</source>
        <translation>Students</translation>
    </message>
    <message>
        <source>分数分布（人数）</source>
        <translation>Scores (students)</translation>
    </message>
    <message>
        <source>答对比例</source>
        <translation>Share right</translation>
    </message>
    <message>
        <source>需检查</source>
        <translation>To check</translation>
    </message>
    <message>
        <source>各题答对比例 (%)</source>
        <translation>Share right per question (%)</translation>
    </message>
    <message>
        <source>没有需检查的题。</source>
        <translation>No question to check.</translation>
    </message>
    <message>
        <source>需检查的题（区分度低，红色）：%1</source>
        <translation>Questions to check (low discrimination, in red): %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>导出 Excel</source>
        <translation>Export Excel</translation>
    </message>
    <message>
        <source>导出 PDF 报告</source>
        <translation>Export PDF report</translation>
    </message>
    <message>
        <source>导出成绩条</source>
        <translation>Export result slips</translation>
    </message>
    <message>
        <source>导出答案</source>
        <translation>Export answer key</translation>
    </message>
    <message>
        <source>-成绩条</source>
        <translation>-slips</translation>
    </message>
    <message>
        <source>-答案</source>
        <translation>-key</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV file (*.csv)</translation>
    </message>
    <message>
        <source>Excel 工作簿 (*.xlsx)</source>
        <translation>Excel workbook (*.xlsx)</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF file (*.pdf)</translation>
    </message>
    <message>
        <source>没有导出：%1</source>
        <translation>Not exported: %1</translation>
    </message>
    <message>
        <source>已导出到 %1</source>
        <translation>Exported to %1</translation>
    </message>
    <message>
        <source>第 %1 题：D %2，r %3</source>
        <translation>Question %1: D %2, r %3</translation>
    </message>
    <message>
        <source>只有 %1 份计分的答卷：区分度（D、r）要有 %2 份以上才可靠，所以还不标出需检查的题。</source>
        <translation>Only %1 counted sheets: discrimination (D, r) needs at least %2 to mean anything, so no question is marked for a check yet.</translation>
    </message>
    <message>
        <source>%1 已经存在，替换它吗？</source>
        <translation>%1 exists already. Replace it?</translation>
    </message>
    <message>
        <source>%1&#x3000;&#x3000;%2</source>
        <translation>%1    %2</translation>
    </message>
</context>
<context>
    <name>quorvel::ui::PendingTab</name>
    <message>
        <source>（没有学号）</source>
        <translation>(no number)</translation>
    </message>
    <message>
        <source>%1：学号待确认</source>
        <translation>%1: number to check</translation>
    </message>
    <message>
        <source>%1：第 %2 题不清楚</source>
        <translation>%1: question %2 unclear</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>题</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>读到</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>应为</source>
        <translation>Should be</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>放弃</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>学号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>读不出成绩册：%1</source>
        <translation>Cannot read the results book: %1</translation>
    </message>
    <message>
        <source>这张卷子的题数和答案不一致，不能记录。</source>
        <translation>The sheet&apos;s questions do not match its answer key; it cannot be recorded.</translation>
    </message>
    <message>
        <source>“%1”不是第 %2 题的选项字母。</source>
        <translation>“%1” are not option letters of question %2.</translation>
    </message>
    <message>
        <source>卷子没有记下：%1</source>
        <translation>The sheet was not recorded: %1</translation>
    </message>
    <message>
        <source>放弃这张卷子？它不会记进成绩册。</source>
        <translation>Discard this sheet? It will not go into the results book.</translation>
    </message>
    <message>
        <source>%1：学号已记下了别的答案</source>
        <translation>%1: number recorded with other answers</translation>
    </message>
    <message>
        <source>%1：答案和已记下的卷子相同</source>
        <translation>%1: same answers as a recorded sheet</translation>
    </message>
    <message>
        <source>两个都留</source>
        <translation>Keep both</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>学号 %1 已有记录。两个都留时，请填上这位学生的学号，或清空学号。</source>
        <translation>Number %1 is already recorded. To keep both, enter this student&apos;s number, or clear the number.</translation>
    </message>
    <message>
        <source>卷型</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>请先选择这张卷子的卷型。</source>
        <translation>Choose the sheet&apos;s form first.</translation>
    </message>
    <message>
        <source>%1：卷型读不出来</source>
        <translation>%1: the form mark could not be read</translation>
    </message>
    <message>
        <source>学号 %1 已经记下了别的答案</source>
        <translation>Number %1 is already recorded with other answers</translation>
    </message>
    <message>
        <source>卷型读不出来：没有按哪一种卷型的答案计分</source>
        <translation>The form mark could not be read: the sheet was not scored with any form&apos;s key</translation>
    </message>
    <message>
        <source>学号 %1 已经记下了别的答案：请选择替换、两个都留，或放弃。</source>
        <translation>Number %1 is already recorded with other answers: choose Replace, Keep both, or Discard.</translation>
    </message>
    <message>
        <source>学号 %1 的这份答案已经记录过，不再记一次。</source>
        <translation>These answers of number %1 are already recorded; they are not recorded again.</translation>
    </message>
    <message>
        <source>答案和 %1 记下的卷子相同：是同一张卷子又读了一次吗？</source>
        <translation>Same answers as the sheet recorded at %1: the same sheet again?</translation>
    </message>
    <message>
        <source>成绩册没有改动：%1</source>
        <translation>The results book was not changed: %1</translation>
    </message>
</context>
<context>
    <name>quorvel::ui::RecordsTab</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>学号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>分数</source>
        <translation>Score</translation>
    </message>
    <message>
        <source>答案</source>
        <translation>Answers</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>字母，如 AC；- 为未涂</source>
        <translation>Letters, e.g. AC; - for no mark</translation>
    </message>
    <message>
        <source>改正</source>
        <translation>Correct</translation>
    </message>
    <message>
        <source>删除记录</source>
        <translation>Delete record</translation>
    </message>
    <message>
        <source>题号</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>读不出成绩册：%1</source>
        <translation>Cannot read the results book: %1</translation>
    </message>
    <message>
        <source>不在名单上</source>
        <translation>not on the roster</translation>
    </message>
    <message>
        <source>计分</source>
        <translation>counts</translation>
    </message>
    <message>
        <source>不计</source>
        <translation>replaced</translation>
    </message>
    <message>
        <source>已改正</source>
        <translation>corrected</translation>
    </message>
    <message>
        <source>已确认</source>
        <translation>confirmed</translation>
    </message>
    <message>
        <source>这个学号不在名单上</source>
        <translation>This number is not on the roster</translation>
    </message>
    <message>
        <source>%1 条记录，%2 份计分</source>
        <translation>%1 records, %2 counted</translation>
    </message>
    <message>
        <source>“%1”不是第 %2 题的选项字母。</source>
        <translation>“%1” are not option letters of question %2.</translation>
    </message>
    <message>
        <source>改正没有记下：%1</source>
        <translation>The correction was not recorded: %1</translation>
    </message>
    <message>
        <source>删除 %1 的这条记录？删除后不能恢复。</source>
        <translation>Delete this record of %1? It cannot be brought back.</translation>
    </message>
    <message>
        <source>记录没有删除：%1</source>
        <translation>The record was not deleted: %1</translation>
    </message>
    <message>
        <source>查找学号或姓名</source>
        <translation>Find a number or name</translation>
    </message>
    <message>
        <source>卷型</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>全部卷型</source>
        <translation>All forms</translation>
    </message>
</context>
<context>
    <name>quorvel::ui::ResultsWindow</name>
    <message>
        <source>成绩记录</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>待确认</source>
        <translation>To check</translation>
    </message>
    <message>
        <source>名单</source>
        <translation>Roster</translation>
    </message>
    <message>
        <source>分析</source>
        <translation>Analysis</translation>
    </message>
    <message>
        <source>考试</source>
        <translation>Exam</translation>
    </message>
    <message>
        <source>读不出成绩册：%1</source>
        <translation>Cannot read the results book: %1</translation>
    </message>
    <message>
        <source>待确认 (%1)</source>
        <translation>To check (%1)</translation>
    </message>
    <message>
        <source>改名…</source>
        <translation>Rename…</translation>
    </message>
    <message>
        <source>给这次考试换个名字</source>
        <translation>Give this exam another name</translation>
    </message>
    <message>
        <source>按最新答案重新评分</source>
        <translation>Regrade with latest key</translation>
    </message>
    <message>
        <source>用这次考试最新的答案给以前的答案评的记录重新评分</source>
        <translation>Grade the records graded with an earlier key of this exam again with its latest key</translation>
    </message>
    <message>
        <source>“%1”的新名字：</source>
        <translation>New name for “%1”:</translation>
    </message>
    <message>
        <source>已经有一次考试叫“%1”，换一个名字。</source>
        <translation>An exam is named “%1” already; choose another name.</translation>
    </message>
    <message>
        <source>没有改名：%1</source>
        <translation>Not renamed: %1</translation>
    </message>
    <message>
        <source>用“%1”最新的答案重新评分以前的记录？原来的记录留着，但不再计分。</source>
        <translation>Regrade the earlier records of “%1” with its latest key? The old records stay but no longer count.</translation>
    </message>
    <message>
        <source>没有重新评分：%1</source>
        <translation>Not regraded: %1</translation>
    </message>
    <message>
        <source>重新评分了 %1 份记录。</source>
        <translation>Regraded %1 records.</translation>
    </message>
    <message>
        <source>所有记录都已经按最新的答案评分。</source>
        <translation>Every record is graded with the latest key already.</translation>
    </message>
</context>
<context>
    <name>quorvel::ui::RosterTab</name>
    <message>
        <source>导入名单…</source>
        <translation>Import roster…</translation>
    </message>
    <message>
        <source>学号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>班级</source>
        <translation>Class</translation>
    </message>
    <message>
        <source>还没有记录的学生</source>
        <translation>Students without a record</translation>
    </message>
    <message>
        <source>读不出成绩册：%1</source>
        <translation>Cannot read the results book: %1</translation>
    </message>
    <message>
        <source>导入名单</source>
        <translation>Import roster</translation>
    </message>
    <message>
        <source>名单 (*.csv);;所有文件 (*)</source>
        <translation>Roster (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>打不开 %1：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>名单 %1 有错，没有导入：</source>
        <translation>The roster %1 has errors and was not imported:</translation>
    </message>
    <message>
        <source>第 %1 行：%2</source>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>名单没有导入：%1</source>
        <translation>The roster was not imported: %1</translation>
    </message>
    <message>
        <source>已导入：新增 %1 人，更新 %2 人，不变 %3 人</source>
        <translation>Imported: %1 added, %2 updated, %3 unchanged</translation>
    </message>
    <message>
        <source>文件不是 UTF-8 文本（电子表格软件可能存成了 GBK）：请另存为“CSV UTF-8”</source>
        <translation>the file is not UTF-8 text (a spreadsheet program may have saved it in GBK): save it again as &quot;CSV UTF-8&quot;</translation>
    </message>
    <message>
        <source>引号里的内容在这一行没有结束（姓名不能跨行）</source>
        <translation>a quoted field is not closed on this line (a name may not run over lines)</translation>
    </message>
    <message>
        <source>右引号后面还有文字；引号里的引号要写成两个（&quot;&quot;）</source>
        <translation>text follows a closing quote; write a quote inside a quoted field as &quot;&quot;</translation>
    </message>
    <message>
        <source>没有引号的内容里有引号；请把整项放进引号里</source>
        <translation>a quote inside an unquoted field; put the whole field in quotes</translation>
    </message>
    <message>
        <source>第一行必须是标题 id,name 或 id,name,class（或 学号,姓名,班级）</source>
        <translation>the first line must be the header id,name or id,name,class</translation>
    </message>
    <message>
        <source>应有 %1 项（%2），却有 %3 项</source>
        <translation>expected %1 fields (%2), found %3</translation>
    </message>
    <message>
        <source>学号（id）是空的</source>
        <translation>the student number (id) is empty</translation>
    </message>
    <message>
        <source>学号“%1”里有“?”</source>
        <translation>the student number &apos;%1&apos; holds a &apos;?&apos;</translation>
    </message>
    <message>
        <source>学号 %1 的姓名是空的</source>
        <translation>the name of student %1 is empty</translation>
    </message>
    <message>
        <source>学号 %1 在第 %2 行已经出现过</source>
        <translation>the student number %1 was given before, on line %2</translation>
    </message>
    <message>
        <source>文件是空的；需要标题 id,name 或 id,name,class</source>
        <translation>the file is empty; it needs the header id,name or id,name,class</translation>
    </message>
    <message>
        <source>（只列出前 %1 个问题）</source>
        <translation>(only the first %1 problems shown)</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>这是一个文件夹</source>
        <translation>this is a folder</translation>
    </message>
    <message>
        <source>没有读取它的权限</source>
        <translation>no permission to read it</translation>
    </message>
    <message>
        <source>读不出来</source>
        <translation>it cannot be read</translation>
    </message>
</context>
<context>
    <name>quorvel::ui::SheetView</name>
    <message>
        <source>没有图片</source>
        <translation>No picture</translation>
    </message>
</context>
</TS>
