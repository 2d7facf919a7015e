<?xml version="1.0" encoding="UTF-8"?>
<!-- Renders the analysis report of one MPEG file as an HTML page. The labels
     come from labeling.xsl beside this file (T_001, T_002, ...), written in
     the active language when the program starts. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:include href="labeling.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="yes"
              doctype-system="about:legacy-compat"/>

  <xsl:template name="yesno">
    <xsl:param name="v"/>
    <xsl:choose>
      <xsl:when test="$v = '1'"><xsl:value-of select="$T_051"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$T_052"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="row">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <xsl:param name="bad" select="false()"/>
    <tr>
      <td class="nc"><xsl:value-of select="$label"/></td>
      <td>
        <xsl:attribute name="class">
          <xsl:choose><xsl:when test="$bad">bcr</xsl:when><xsl:otherwise>bc</xsl:otherwise></xsl:choose>
        </xsl:attribute>
        <xsl:value-of select="$value"/>
      </td>
    </tr>
  </xsl:template>

  <xsl:template name="tag">
    <xsl:param name="label"/>
    <xsl:param name="node"/>
    <xsl:call-template name="row">
      <xsl:with-param name="label" select="$label"/>
      <xsl:with-param name="value">
        <xsl:choose>
          <xsl:when test="$node/@value = '1'">
            <xsl:value-of select="concat($T_012, ' (', $node/@size, ' ', $T_006, ')')"/>
          </xsl:when>
          <xsl:when test="$node/@damaged = '1'">
            <xsl:value-of select="concat($T_064, ' (', $node/@size, ' ', $T_006, ')')"/>
          </xsl:when>
          <xsl:otherwise><xsl:value-of select="$T_013"/></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="flag">
    <xsl:param name="label"/>
    <xsl:param name="v"/>
    <xsl:call-template name="row">
      <xsl:with-param name="label" select="$label"/>
      <xsl:with-param name="value">
        <xsl:call-template name="yesno"><xsl:with-param name="v" select="$v"/></xsl:call-template>
      </xsl:with-param>
      <xsl:with-param name="bad" select="$v = '1'"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="count">
    <xsl:param name="label"/>
    <xsl:param name="node"/>
    <xsl:call-template name="row">
      <xsl:with-param name="label" select="$label"/>
      <xsl:with-param name="value" select="$node/@value"/>
      <xsl:with-param name="bad" select="$node/@value != '0'"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="/Analysis">
    <html>
      <head>
        <meta charset="UTF-8"/>
        <title><xsl:value-of select="$T_001"/></title>
        <style>
          body { font-family: sans-serif; font-size: 10pt; margin: 1em; }
          .pgtitle { font-size: 14pt; font-weight: bold; }
          .clsSectionHeader { font-weight: bold; background: #dde4ee; padding: 2px 4px; }
          table { border-collapse: collapse; width: 100%; margin-bottom: 1em; }
          td, th { border: 1px solid #ccc; padding: 2px 6px; text-align: left; }
          .nc { width: 40%; }
          .bc { font-weight: bold; }
          .bcr { font-weight: bold; color: #b00000; }
        </style>
      </head>
      <body>
        <p class="pgtitle"><xsl:value-of select="$T_001"/></p>
        <xsl:apply-templates select="Overview"/>
        <xsl:apply-templates select="Summary"/>
        <xsl:apply-templates select="MPEGOverview"/>
        <xsl:apply-templates select="MPEGHeader"/>
        <xsl:apply-templates select="MPEGSyncErrors"/>
        <xsl:apply-templates select="MPEGCRCErrors[MPEGCRCError]"/>
        <xsl:apply-templates select="SampleRateChanges[*]|ChannelModeChanges[*]|OtherBitrateFrames[*]"/>
        <xsl:apply-templates select="BitrateDistribution"/>
        <xsl:apply-templates select="xing-tag|vbri-tag|lame-tag"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="Overview">
    <div class="clsSectionHeader"><xsl:value-of select="$T_002"/></div>
    <table>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_003"/>
        <xsl:with-param name="value" select="Path/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_004"/>
        <xsl:with-param name="value" select="Filename/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_005"/>
        <xsl:with-param name="value" select="concat(Filesize/@value, ' ', $T_006)"/>
      </xsl:call-template>
      <xsl:call-template name="tag">
        <xsl:with-param name="label" select="concat($T_007, ': ', $T_008)"/>
        <xsl:with-param name="node" select="ID3v1"/>
      </xsl:call-template>
      <xsl:call-template name="tag">
        <xsl:with-param name="label" select="concat($T_007, ': ', $T_009)"/>
        <xsl:with-param name="node" select="ID3v2"/>
      </xsl:call-template>
      <xsl:call-template name="tag">
        <xsl:with-param name="label" select="concat($T_007, ': ', $T_010)"/>
        <xsl:with-param name="node" select="L3v2"/>
      </xsl:call-template>
      <xsl:call-template name="tag">
        <xsl:with-param name="label" select="concat($T_007, ': ', $T_011)"/>
        <xsl:with-param name="node" select="APE2"/>
      </xsl:call-template>
    </table>
  </xsl:template>

  <xsl:template match="MPEGOverview">
    <div class="clsSectionHeader"><xsl:value-of select="$T_014"/></div>
    <table>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_015"/>
        <xsl:with-param name="value" select="Start/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_016"/>
        <xsl:with-param name="value" select="End/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_017"/>
        <xsl:with-param name="value" select="concat(Size/@value, ' ', $T_006)"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_018"/>
        <xsl:with-param name="value" select="Length/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_019"/>
        <xsl:with-param name="value" select="concat(Bitrate/@value, ' ', $T_020)"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_021"/>
        <xsl:with-param name="value">
          <xsl:call-template name="yesno"><xsl:with-param name="v" select="VBR/@value"/></xsl:call-template>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_022"/>
        <xsl:with-param name="value">
          <xsl:choose>
            <xsl:when test="Encoder/@value != ''"><xsl:value-of select="Encoder/@value"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$T_065"/></xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_023"/>
        <xsl:with-param name="value" select="Channels/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_024"/>
        <xsl:with-param name="value" select="Emphasis/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">
          <xsl:choose>
            <xsl:when test="VBR/@value = '1'"><xsl:value-of select="$T_066"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$T_025"/></xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
        <xsl:with-param name="value" select="TotalFrames/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_026"/>
        <xsl:with-param name="value" select="Version/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_027"/>
        <xsl:with-param name="value" select="Layer/@value"/>
      </xsl:call-template>
    </table>
  </xsl:template>

  <xsl:template match="MPEGHeader">
    <div class="clsSectionHeader"><xsl:value-of select="$T_034"/></div>
    <table>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_035"/>
        <xsl:with-param name="value" select="FirstSync/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_060"/>
        <xsl:with-param name="value" select="LastFrame/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_036"/>
        <xsl:with-param name="value" select="NumberOfSyncs/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_067"/>
        <xsl:with-param name="value" select="AudioFrames/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_037"/>
        <xsl:with-param name="value">
          <xsl:call-template name="yesno"><xsl:with-param name="v" select="CompleteFile/@value"/></xsl:call-template>
        </xsl:with-param>
        <xsl:with-param name="bad" select="CompleteFile/@value != '1'"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_038"/>
        <xsl:with-param name="value" select="BadLeadingData/@value"/>
        <xsl:with-param name="bad" select="BadLeadingData/@value != '0'"/>
      </xsl:call-template>
      <xsl:if test="ID3v2FramesStart">
        <xsl:call-template name="row">
          <xsl:with-param name="label" select="$T_068"/>
          <xsl:with-param name="value" select="ID3v2FramesStart/@value"/>
          <xsl:with-param name="bad" select="true()"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="LeadingWAVEHeader/@value = '1'">
        <xsl:call-template name="row">
          <xsl:with-param name="label" select="$T_061"/>
          <xsl:with-param name="value" select="concat(LeadingWAVEHeader/@size, ' ', $T_006)"/>
        </xsl:call-template>
      </xsl:if>
    </table>
  </xsl:template>

  <xsl:template match="MPEGSyncErrors">
    <div class="clsSectionHeader"><xsl:value-of select="$T_028"/></div>
    <xsl:choose>
      <xsl:when test="not(MPEGSyncError)">
        <p><xsl:value-of select="$T_033"/></p>
      </xsl:when>
      <xsl:otherwise>
        <table>
          <tr>
            <th><xsl:value-of select="$T_029"/></th>
            <th><xsl:value-of select="$T_030"/></th>
            <th><xsl:value-of select="$T_031"/></th>
            <th><xsl:value-of select="$T_075"/></th>
          </tr>
          <xsl:for-each select="MPEGSyncError">
            <tr>
              <td><xsl:value-of select="Position"/></td>
              <td><xsl:value-of select="SyncNo"/></td>
              <td><xsl:value-of select="Time"/></td>
              <td><xsl:value-of select="position()"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="MPEGCRCErrors">
    <div class="clsSectionHeader"><xsl:value-of select="$T_063"/></div>
    <table>
      <tr><th><xsl:value-of select="$T_029"/></th></tr>
      <xsl:for-each select="MPEGCRCError">
        <tr><td class="bcr"><xsl:value-of select="Position"/></td></tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template match="SampleRateChanges|ChannelModeChanges|OtherBitrateFrames">
    <div class="clsSectionHeader">
      <xsl:choose>
        <xsl:when test="self::SampleRateChanges"><xsl:value-of select="$T_069"/></xsl:when>
        <xsl:when test="self::ChannelModeChanges"><xsl:value-of select="$T_070"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$T_071"/></xsl:otherwise>
      </xsl:choose>
    </div>
    <table>
      <tr><th><xsl:value-of select="$T_029"/></th></tr>
      <xsl:for-each select="*">
        <tr><td class="bcr"><xsl:value-of select="Position"/></td></tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template match="BitrateDistribution">
    <div class="clsSectionHeader"><xsl:value-of select="$T_039"/></div>
    <p><xsl:value-of select="concat($T_040, ': ', @CalculatedBitrate, ' ', $T_020)"/></p>
    <table>
      <tr>
        <th><xsl:value-of select="$T_019"/></th>
        <th><xsl:value-of select="$T_041"/></th>
        <th><xsl:value-of select="$T_042"/></th>
      </tr>
      <xsl:for-each select="Items/Item">
        <tr>
          <td><xsl:value-of select="concat(Bitrate/@value, ' ', $T_020)"/></td>
          <td><xsl:value-of select="Count/@value"/></td>
          <td><xsl:value-of select="Percent/@value"/> %</td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template match="Summary">
    <div class="clsSectionHeader"><xsl:value-of select="$T_043"/></div>
    <table>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_044"/>
        <xsl:with-param name="value" select="MPEGErrors/@value"/>
        <xsl:with-param name="bad" select="MPEGErrors/@value != '0'"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_063"/>
        <xsl:with-param name="value" select="CRCErrors/@value"/>
        <xsl:with-param name="bad" select="CRCErrors/@value != '0'"/>
      </xsl:call-template>
      <xsl:call-template name="count">
        <xsl:with-param name="label" select="$T_069"/>
        <xsl:with-param name="node" select="SampleRateChanges"/>
      </xsl:call-template>
      <xsl:call-template name="count">
        <xsl:with-param name="label" select="$T_070"/>
        <xsl:with-param name="node" select="ChannelModeChanges"/>
      </xsl:call-template>
      <xsl:call-template name="count">
        <xsl:with-param name="label" select="$T_071"/>
        <xsl:with-param name="node" select="OtherBitrateFrames"/>
      </xsl:call-template>
      <xsl:call-template name="flag">
        <xsl:with-param name="label" select="$T_045"/>
        <xsl:with-param name="v" select="BadVBR/@value"/>
      </xsl:call-template>
      <xsl:if test="VBRNote/@value = '1'">
        <xsl:call-template name="row">
          <xsl:with-param name="label" select="$T_072"/>
          <xsl:with-param name="value" select="$T_051"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:call-template name="flag">
        <xsl:with-param name="label">
          <xsl:choose>
            <xsl:when test="BadVBRHeader/@info = '1'"><xsl:value-of select="$T_074"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$T_046"/></xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
        <xsl:with-param name="v" select="BadVBRHeader/@value"/>
      </xsl:call-template>
      <xsl:call-template name="flag">
        <xsl:with-param name="label" select="$T_073"/>
        <xsl:with-param name="v" select="ID3v2SizeWrong/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_047"/>
        <xsl:with-param name="value" select="LeadingBytes/@value"/>
        <xsl:with-param name="bad" select="LeadingBytes/@value != '0'"/>
      </xsl:call-template>
      <xsl:call-template name="flag">
        <xsl:with-param name="label" select="$T_048"/>
        <xsl:with-param name="v" select="BadAPIC/@value"/>
      </xsl:call-template>
      <xsl:call-template name="flag">
        <xsl:with-param name="label" select="$T_049"/>
        <xsl:with-param name="v" select="NullFile/@value"/>
      </xsl:call-template>
      <xsl:call-template name="flag">
        <xsl:with-param name="label" select="$T_050"/>
        <xsl:with-param name="v" select="BrokenXING/@value"/>
      </xsl:call-template>
      <xsl:call-template name="flag">
        <xsl:with-param name="label" select="$T_059"/>
        <xsl:with-param name="v" select="BadLastFrame/@value"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label" select="$T_062"/>
        <xsl:with-param name="value" select="Score/@value"/>
        <xsl:with-param name="bad" select="Score/@value != '0'"/>
      </xsl:call-template>
    </table>
  </xsl:template>

  <xsl:template match="xing-tag|vbri-tag|lame-tag">
    <div class="clsSectionHeader">
      <xsl:choose>
        <xsl:when test="self::xing-tag"><xsl:value-of select="$T_054"/></xsl:when>
        <xsl:when test="self::vbri-tag"><xsl:value-of select="$T_055"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$T_053"/></xsl:otherwise>
      </xsl:choose>
    </div>
    <table>
      <xsl:for-each select="*">
        <tr>
          <td class="nc"><xsl:value-of select="name()"/></td>
          <td class="bc"><xsl:value-of select="@value"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>
