<map version="1.0.1">
<!-- To view this file, download free mind mapping software from its project page -->
<attribute_registry SHOW_ATTRIBUTES="selected">
<attribute_name NAME="owner"><attribute_value VALUE="Ann"/></attribute_name>
</attribute_registry>
<node CREATED="1700000000000" ID="ID_1" MODIFIED="1700000000000" TEXT="Project">
<font NAME="SansSerif" SIZE="20"/>
<hook NAME="accessories/plugins/AutomaticLayout.properties"/>
<node CREATED="1700000000001" FOLDED="true" ID="ID_2" LINK="https://example.org/plans" MODIFIED="1700000000001" POSITION="right" TEXT="Plans &amp; goals">
<edge STYLE="bezier" WIDTH="thin"/>
<cloud COLOR="#f0f0f0"/>
<icon BUILTIN="yes"/>
<icon BUILTIN="idea"/>
<attribute NAME="owner" VALUE="Ann"/>
<node FOLDED="true" ID="ID_4" TEXT="Spring">
<node FOLDED="true" ID="ID_5" TEXT="March">
<node ID="ID_6" TEXT="Week 1&#xa;second line"/>
</node>
</node>
<node ID="ID_7" TEXT="">
<richcontent TYPE="NODE"><html>
  <head>
    <style type="text/css">p { margin-top: 0 }</style>
  </head>
  <body>
    <p>
      First paragraph
    </p>
    <p>
      Second <b>bold</b> paragraph
    </p>
  </body>
</html>
</richcontent>
</node>
</node>
<node ID="ID_3" POSITION="left">
<richcontent TYPE="NODE"><html><head></head><body><p>Rich only &#x2014; caf&#xe9;</p></body></html></richcontent>
<node ID="ID_8" TEXT="With note">
<richcontent TYPE="NOTE"><html>
  <head>
  </head>
  <body>
    <p>
      Note line one
    </p>
    <p>
      Note line two
    </p>
  </body>
</html>
</richcontent>
<arrowlink DESTINATION="ID_2" ENDARROW="Default" ENDINCLINATION="20;0;" ID="Arrow_ID_1" STARTARROW="None" STARTINCLINATION="20;0;"/>
</node>
<node COLOR="#990000" ID="ID_9" STYLE="bubble" TEXT="Unknown stuff">
<linktarget COLOR="#b0b0b0" DESTINATION="ID_9" ENDARROW="Default" ID="Arrow_ID_2" SOURCE="ID_8" STARTARROW="None"/>
<some-plugin-element foo="bar"><child/></some-plugin-element>
<richcontent TYPE="DETAILS"><html><body><p>details are not the text</p></body></html></richcontent>
<node TEXT="Leaf"/>
</node>
</node>
</node>
</map>
