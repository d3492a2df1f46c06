<map version="0.8.1">
<!-- Written the way older versions of the format keep a topic's page: escaped in TEXT. -->
<node ID="ID_1" TEXT="&lt;html&gt;&lt;head&gt;&lt;/head&gt;&lt;body&gt;&lt;p&gt;Old &lt;b&gt;style&lt;/b&gt; &lt;i&gt;root&lt;/i&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;">
<node ID="ID_2" POSITION="right" TEXT="  &lt;html&gt;&#xa;  &lt;body&gt;&#xa;    &lt;p&gt;First line&amp;nbsp;&lt;br&gt;second&lt;/p&gt;&#xa;    &lt;p&gt;caf&amp;eacute; &amp;amp; &lt;font color=&quot;red&quot;&gt;more&lt;/font&gt;&lt;/p&gt;&#xa;  &lt;/body&gt;&#xa;&lt;/html&gt;&#xa;">
<node ID="ID_3" TEXT="&lt;HTML&gt;&lt;BODY&gt;Upper &lt;B&gt;case&lt;/B&gt;&lt;/BODY&gt;&lt;/HTML&gt;"/>
<node ID="ID_4" TEXT="&lt;html&gt;&lt;body&gt;&lt;/body&gt;&lt;/html&gt;"/>
</node>
<node ID="ID_5" POSITION="left" TEXT="">
<richcontent TYPE="NODE"><html><head></head><body><p><b>Bold</b> <i>italic</i></p></body></html></richcontent>
<node ID="ID_6" TEXT="With note">
<richcontent TYPE="NOTE"><html>
  <head>
  </head>
  <body>
    <p>
      <span>one</span> <span>two</span>&#160;<b>three</b>
    </p>
    <p>
      four
    </p>
  </body>
</html>
</richcontent>
</node>
<node ID="ID_7" TEXT="&lt;b&gt;a&lt;/b&gt; &lt;html&gt;"/>
<node ID="ID_8" TEXT="&lt;htmlish&gt; x"/>
</node>
</node>
</map>
