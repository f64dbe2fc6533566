// Textured: the texel modulated by the colour.
void main()
{
    fragColor = texture(AlbedoTexture, voutTexCoord) * voutColor;
}
