<map version="freeplane 1.9.13">
<!--To view this file, download a mind map program from its project page -->
<bookmarks/>
<node TEXT="Root" FOLDED="false" ID="ID_100" CREATED="1700000000000" MODIFIED="1700000000000"><hook NAME="MapStyle">
    <properties edgeColorConfiguration="#808080ff" show_icon_for_attributes="true" fit_to_viewport="false"/>
<map_styles>
<stylenode LOCALIZED_TEXT="styles.root_node" STYLE="oval" UNIFORM_SHAPE="true">
<stylenode LOCALIZED_TEXT="styles.predefined" POSITION="bottom_or_right" STYLE="bubble">
<stylenode LOCALIZED_TEXT="default" ICON_SIZE="12 pt"><font NAME="SansSerif" SIZE="10"/></stylenode>
</stylenode>
</stylenode>
</map_styles>
</hook>
<hook NAME="AutomaticEdgeColor" COUNTER="2" RULE="ON_BRANCH_CREATION"/>
<node TEXT="Alpha" POSITION="bottom_or_right" ID="ID_101">
<edge COLOR="#ff0000"/>
<richcontent TYPE="NOTE" CONTENT-TYPE="xml/">
<html>
  <head>

  </head>
  <body>
    <p>
      A note with a <a href="https://example.org">link</a>
    </p>
  </body>
</html>
</richcontent>
<node TEXT="Alpha child" ID="ID_102"/>
</node>
<node POSITION="top_or_left" ID="ID_103"><richcontent TYPE="NODE" CONTENT-TYPE="xml/">
<html>
  <body>
    <p>Beta</p>
  </body>
</html>
</richcontent>
<richcontent TYPE="DETAILS" CONTENT-TYPE="plain/auto"/>
</node>
</node>
</map>
