// Post-effect finish: the target's colour unchanged.
void main()
{
    fragColor = texture(AlbedoTexture, voutTexCoord);
}
